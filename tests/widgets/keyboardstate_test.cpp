/*
 * Checks the keyboard indicator in two steps: the text built from given lock states and insert
 * mode, then a live state object fed with key clicks. The second test is one running sequence, so
 * each expected text depends on all the presses before it.
 */
#include "widgets/keyboardstate.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(KeyStateText, ListsTheLitLocksThenTheInsertMode)
{
    struct Case
    {
        // The first flag lights CAPS; the other two light NUM and SCRL.
        TKeyLocks locks;
        bool overwrite;
        QString text;
    };
    const Case cases[] = {
        {{}, false, u"INS"_s},
        {{}, true, u"OVR"_s},
        {{true, false, false}, false, u"CAPS INS"_s},
        {{false, true, true}, true, u"NUM SCRL OVR"_s},
        {{true, true, true}, false, u"CAPS NUM SCRL INS"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyStateText(c.locks, c.overwrite), c.text) << qPrintable(c.text);
}

// Offscreen there are no lock lights to ask, so the keys themselves are followed.
TEST(KeyboardState, FollowsTheLockKeysAndInsertPressedInAWindow)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TKeyboardState state;
    QSignalSpy changed(&state, &TKeyboardState::changed);
    // Clicks on the native window handle, so the key passes through the window as typed input
    // does, and returns the text right after it.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
        return state.text();
    };
    EXPECT_EQ(press(Qt::Key_CapsLock), u"CAPS INS"_s);
    EXPECT_EQ(press(Qt::Key_NumLock), u"CAPS NUM INS"_s);
    EXPECT_EQ(press(Qt::Key_Insert), u"CAPS NUM OVR"_s);
    EXPECT_EQ(press(Qt::Key_Insert, Qt::ShiftModifier), u"CAPS NUM OVR"_s)
        << "Shift+Insert pastes, it does not switch the mode";
    EXPECT_EQ(press(Qt::Key_CapsLock), u"NUM OVR"_s);
    EXPECT_EQ(press(Qt::Key_ScrollLock), u"NUM SCRL OVR"_s);
    EXPECT_EQ(press(Qt::Key_A), u"NUM SCRL OVR"_s);
    // Seven presses make five changes: Caps Lock twice, Num Lock, Insert and Scroll Lock.
    // Shift+Insert and A leave the text alone and must not signal.
    EXPECT_EQ(changed.count(), 5) << "one signal per change, none for other keys";
    EXPECT_EQ(changed.last().first().toString(), u"NUM SCRL OVR"_s);
}

} // namespace
