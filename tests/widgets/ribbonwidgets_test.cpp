/*
 * Checks the ribbon's buttons, radio group and tabs through their public methods, without showing
 * a window. The button tests cover how a caption is laid out, the group test the link between
 * values and positions, and the ribbon tests who decides on a tab change and what the tab bar
 * shows.
 */
#include "widgets/radiogroup.h"
#include "widgets/ribbon.h"
#include "widgets/ribbonbutton.h"

#include <QSignalSpy>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The break replaces the space nearest the middle. "Підписати та відправити" has 23 characters and
// spaces at 9 and 12; 12 is nearer the middle, so the second line is the last word. A single word
// has no space and stays on one line.
TEST(RibbonButton, BreaksLongCaptionsNearTheMiddle)
{
    struct Case
    {
        QString caption;
        QString shown;
    };
    const Case cases[] = {
        {u"Новий"_s, u"Новий"_s},
        {u"Друк даних"_s, u"Друк\nданих"_s},
        {u"Новий як поточний"_s, u"Новий як\nпоточний"_s},
        {u"Підписати та відправити"_s, u"Підписати та\nвідправити"_s},
        {u"Редагування"_s, u"Редагування"_s},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRibbonButton::TwoLines(c.caption), c.shown) << qPrintable(c.caption);
}

TEST(RibbonButton, KeepsTheCaptionWhole)
{
    // The second argument makes the button large. Only a large button breaks its text, and
    // Caption() still returns the unbroken string.
    TRibbonButton large(u"btnNewBy"_s, true, nullptr);
    large.SetCaption(u"Новий як поточний"_s);
    EXPECT_EQ(large.Caption(), u"Новий як поточний"_s);
    EXPECT_EQ(large.text(), u"Новий як\nпоточний"_s);
    TRibbonButton small(u"btnEditCopy"_s, false, nullptr);
    small.SetCaption(u"Удалить выделение"_s);
    EXPECT_EQ(small.text(), u"Удалить выделение"_s);
}

TEST(RadioGroup, ChoosesByValue)
{
    TRadioGroup group(u"rgPrintBlank"_s);
    group.SetItems({u"a"_s, u"b"_s, u"c"_s}, {1, 2, 3});
    EXPECT_EQ(group.ItemIndex(), -1);
    // With nothing chosen, Value() is 0 although no item has that value; SetValue(0) is refused
    // below for the same reason.
    EXPECT_EQ(group.Value(), 0);
    EXPECT_TRUE(group.SetValue(3));
    EXPECT_EQ(group.ItemIndex(), 2);
    // An unknown value leaves the choice as it was.
    EXPECT_FALSE(group.SetValue(0));
    EXPECT_EQ(group.Value(), 3);
    // New captions change only the labels: the values and the choice stay.
    group.SetCaptions({u"x"_s, u"y"_s, u"z"_s});
    EXPECT_EQ(group.Captions(), (QStringList{u"x"_s, u"y"_s, u"z"_s}));
    EXPECT_EQ(group.Value(), 3);
}

TEST(Ribbon, HandlerMayRefuseATab)
{
    TRibbon ribbon;
    TRibbonTab* first = ribbon.AddTab(u"first"_s);
    TRibbonTab* second = ribbon.AddTab(u"second"_s);
    TRibbonTab* hidden = ribbon.AddTab(u"hidden"_s);
    ribbon.SetTabVisible(hidden, false);
    QSignalSpy changed(&ribbon, &TRibbon::tabChanged);
    bool allow = false;
    QList<TRibbonTab*> asked;
    // Installed after the tabs are added, so asked holds only the changes this test requests. By
    // then the first tab is already active.
    ribbon.SetTabChangingHandler([&](TRibbonTab* tab) {
        asked.append(tab);
        return allow;
    });

    EXPECT_FALSE(ribbon.SetActiveTab(second));
    EXPECT_EQ(ribbon.ActiveTab(), first);
    EXPECT_EQ(ribbon.TabBar()->currentIndex(), 0);
    EXPECT_EQ(changed.size(), 0);

    // A refused hidden tab stays hidden.
    EXPECT_FALSE(ribbon.SetActiveTab(hidden));
    // Activating a hidden tab shows it only once the handler agrees, as the same call does below
    // with allow set.
    EXPECT_FALSE(ribbon.IsTabVisible(hidden));

    allow = true;
    EXPECT_TRUE(ribbon.SetActiveTab(hidden));
    EXPECT_TRUE(ribbon.IsTabVisible(hidden));
    EXPECT_EQ(ribbon.ActiveTab(), hidden);
    ASSERT_EQ(changed.size(), 1);
    // The handler is asked once per attempt, refused ones included, while tabChanged came only for
    // the one that succeeded.
    EXPECT_EQ(asked, (QList<TRibbonTab*>{second, hidden, hidden}));

    // The active tab is never hidden from under the user.
    ribbon.SetTabVisible(hidden, false);
    EXPECT_TRUE(ribbon.IsTabVisible(hidden));
}

TEST(Ribbon, TabTextFollowsTheCaption)
{
    TRibbon ribbon;
    ribbon.AddTab(u"a"_s);
    TRibbonTab* tab = ribbon.AddTab(u"b"_s);
    tab->SetCaption(u"Друк"_s);
    EXPECT_EQ(ribbon.TabBar()->tabText(1), u"Друк"_s);
}

} // namespace
