/*
 * Checks a wrapped text against Qt's own layout by recording what both put on a painter and
 * comparing the recordings. For each mix of font, text, width and alignment, QPainter::drawText
 * gives the expected drawing, then TWrappedText draws once and DrawFixedText twice. These drawings
 * all pass through drawnInPicture, so they start from the same font and end as a TDrawing whose
 * texts, origins and fonts are compared in order. The bounding rectangle is held against
 * QFontMetrics, the ink rectangle against what drawText reports.
 */
#include "printing/wrappedtext.h"
#include "recordingdevice.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Horizontal alignment is left out here, since it varies per case and is or-ed in before drawText
// and QFontMetrics are called.
constexpr int WrapFlags = Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip;

// Records the painting in a QPicture and plays that back as a TDrawing. The font is set before
// paint runs, so a callback that sets none draws in the given one.
TDrawing drawnInPicture(const std::function<void(QPainter&)>& paint, const QFont& font)
{
    QPicture picture;
    QPainter painter(&picture);
    painter.setFont(font);
    paint(painter);
    // The picture is complete once the painter has ended, so this must come before it is played.
    painter.end();
    return PlayPicture(picture);
}

} // namespace

// Laid out once, a text is measured and drawn exactly as QFontMetrics and QPainter lay it
// out on their own: the same bounding rectangle, the same lines at the same places, in
// every alignment; a fixed text drawn again from its kept layout draws the same again.
TEST(WrappedText, MeasuresAndDrawsAsThePainterDoes)
{
    const QString texts[] = {
        u""_s,
        u"Steel"_s,
        u"Steel pipes, seamless, hot rolled, of iron or non-alloy steel, for oil lines"_s,
        u"Труби сталеві безшовні, гарячекатані, для нафтопроводів"_s,
        u"first line\nsecond line\n\nafter an empty line"_s,
        u"carriage\r\nreturn and\ttab"_s,
        u"trailing spaces   "_s,
        u"Averyveryverylongwordwithoutanyplacetobreakitatall and more"_s,
        u"12.5 kg"_s,
    };
    const int widths[] = {0, 40, 120, 400};
    const int alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    QFont small(u"Times New Roman"_s);
    small.setPixelSize(11);
    QFont large(u"Arial"_s);
    large.setPixelSize(19);
    large.setBold(true);
    large.setUnderline(true);
    // A failed size check leaves this lambda alone, which keeps the loop from reading past the
    // shorter list while the other cases still run.
    const auto expectSameTexts = [](const TDrawing& drawn, const TDrawing& expected) {
        ASSERT_EQ(drawn.texts.size(), expected.texts.size());
        for (qsizetype i = 0; i < expected.texts.size(); ++i) {
            EXPECT_EQ(drawn.texts[i].text, expected.texts[i].text);
            EXPECT_EQ(drawn.texts[i].origin, expected.texts[i].origin);
            EXPECT_EQ(drawn.texts[i].font, expected.texts[i].font);
        }
    };
    for (const QFont& font : {small, large}) {
        for (const QString& text : texts) {
            for (int width : widths) {
                for (int alignment : alignments) {
                    SCOPED_TRACE(
                        qPrintable(u"%1 px, %2 px, alignment %3: %4"_s.arg(font.pixelSize())
                                       .arg(width)
                                       .arg(alignment)
                                       .arg(text)));
                    const int flags = alignment | WrapFlags;
                    // At 10 px the rectangle is lower than either font (11 and 19 px), so the text
                    // runs out of it. The corner away from 0, 0 shows up a result that ignores the
                    // rectangle's position.
                    const QRect rect(37, 210, width, 10);
                    const TWrappedText wrapped(text, font, rect, alignment);
                    EXPECT_EQ(wrapped.boundingRect(),
                              QFontMetrics(font).boundingRect(rect, flags, text));
                    QRect ink;
                    const TDrawing expected = drawnInPicture(
                        [&](QPainter& painter) { painter.drawText(rect, flags, text, &ink); },
                        font);
                    expectSameTexts(
                        drawnInPicture([&](QPainter& painter) { wrapped.draw(painter); }, font),
                        expected);
                    for (int page = 1; page <= 2; ++page) {
                        QRect fixedInk;
                        expectSameTexts(drawnInPicture(
                                            [&](QPainter& painter) {
                                                fixedInk =
                                                    DrawFixedText(painter, rect, alignment, text);
                                            },
                                            font),
                                        expected);
                        EXPECT_EQ(fixedInk, ink) << "page " << page;
                    }
                }
            }
        }
    }
}
