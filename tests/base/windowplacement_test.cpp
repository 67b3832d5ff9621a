/*
 * Checks how a window's placement is stored and how a window is brought back onto the screen. The
 * stored form is 88 hex digits: eleven 32-bit numbers, low byte first, as in the Windows
 * WINDOWPLACEMENT record. Reading accepts either letter case but no other length or character. The
 * two geometry functions work on plain rectangles, so they can be checked without a screen.
 */
#include "base/windowplacement.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(WindowPlacement, HexLayoutMatchesWindowsRecord)
{
    TWindowPlacement p;
    p.showCmd = TWindowPlacement::SW_SHOWMAXIMIZED;
    p.minPosition = {-1, -1};
    p.maxPosition = {-8, -8};
    // The record stores edges, not sizes: right is 20 + 1200 = 1220, hex 4C4, written C4040000,
    // and bottom is 56 + 800 = 856, hex 358. QRect::right() would give 1219, one too few.
    p.normalPosition = QRect(QPoint(20, 56), QSize(1200, 800));
    const QString hex = p.toHex();
    EXPECT_EQ(hex.size(), 88);
    EXPECT_EQ(hex, u"2C000000"
                   "00000000"
                   "03000000"
                   "FFFFFFFF"
                   "FFFFFFFF"
                   "F8FFFFFF"
                   "F8FFFFFF"
                   "14000000"
                   "38000000"
                   "C4040000"
                   "58030000"_s);
    const auto back = TWindowPlacement::fromHex(hex);
    ASSERT_TRUE(back);
    // Eleven numbers of four bytes make 44, which is the 2C at the front of the text.
    EXPECT_EQ(back->length, 44u);
    EXPECT_EQ(back->showCmd, 3u);
    EXPECT_EQ(back->maxPosition, QPoint(-8, -8));
    EXPECT_EQ(back->normalPosition, p.normalPosition);
}

TEST(WindowPlacement, ReadsLowerCaseWrittenElsewhere)
{
    const auto p = TWindowPlacement::fromHex(u"2c000000"
                                             "00000000"
                                             "01000000"
                                             "ffffffff"
                                             "ffffffff"
                                             "ffffffff"
                                             "ffffffff"
                                             "0a000000"
                                             "14000000"
                                             "6e000000"
                                             "78000000"_s);
    ASSERT_TRUE(p);
    // The edges are 10, 20, 110 and 120, so the size is 100 by 100.
    EXPECT_EQ(p->normalPosition, QRect(10, 20, 100, 100));
}

TEST(WindowPlacement, OnlyEightyEightHexDigitsAreAPlacement)
{
    const QString good = TWindowPlacement().toHex();
    EXPECT_TRUE(TWindowPlacement::fromHex(good));
    EXPECT_FALSE(TWindowPlacement::fromHex(good.left(87)));
    EXPECT_FALSE(TWindowPlacement::fromHex(good + u"0"_s));
    EXPECT_FALSE(TWindowPlacement::fromHex(u""_s));
    QString bad = good;
    // The length stays at 88, so only the check of the characters can refuse it. The Cyrillic
    // letter below tries the same with a character outside Latin-1.
    bad[10] = u'G';
    EXPECT_FALSE(TWindowPlacement::fromHex(bad));
    bad[10] = u'Ж';
    EXPECT_FALSE(TWindowPlacement::fromHex(bad));
}

TEST(WindowPlacement, KeepOnWorkArea)
{
    const QRect area(0, 0, 1280, 984);
    struct Case
    {
        const char* what;
        QRect window;
        QRect expected;
    };
    // The axes are judged apart. A window that still overlaps the area on an axis keeps its
    // position there, and one wholly outside goes to the area's near edge, so {1500, 100} becomes
    // {0, 100}. The area's last column is 1279, so a window starting at 1280 counts as outside.
    // Sizes larger than the area are cut to it.
    const Case cases[] = {
        {"inside stays", {100, 100, 600, 400}, {100, 100, 600, 400}},
        {"partly past the right stays", {1000, 100, 600, 400}, {1000, 100, 600, 400}},
        {"second monitor right", {1500, 100, 600, 400}, {0, 100, 600, 400}},
        {"second monitor left", {-1900, 50, 800, 600}, {0, 50, 800, 600}},
        {"above", {100, -700, 600, 400}, {100, 0, 600, 400}},
        {"below", {100, 2000, 600, 400}, {100, 0, 600, 400}},
        {"off both ways", {-3000, -3000, 600, 400}, {0, 0, 600, 400}},
        {"too wide is cut", {2000, 10, 1900, 400}, {0, 10, 1280, 400}},
        {"too high is cut", {10, 1200, 400, 1100}, {10, 0, 400, 984}},
        {"left at right edge", {1280, 10, 100, 100}, {0, 10, 100, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepOnWorkArea(c.window, area), c.expected) << c.what;

    // A work area that does not start at the origin.
    EXPECT_EQ(KeepOnWorkArea({0, 0, 100, 100}, {1280, 30, 1920, 1050}), QRect(1280, 30, 100, 100));
}

TEST(WindowPlacement, CentredFromRightAndBottom)
{
    // Half the spare space on each axis: (1280 - 600) / 2 = 340 and (984 - 400) / 2 = 292.
    EXPECT_EQ(CentredOnWorkArea({600, 400}, {0, 0, 1280, 984}), QPoint(340, 292));
    // Halving keeps the sign when the window is larger than the area.
    EXPECT_EQ(CentredOnWorkArea({1301, 1000}, {0, 0, 1280, 984}), QPoint(-10, -8));
}
