#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs an action on the next modal window as soon as it is shown, so a test can drive a
// dialog that blocks in exec().
template <typename Dialog>
void WhenModalShown(std::function<void(Dialog*)> action, int triesLeft = 200)
{
    QTimer::singleShot(10, [action, triesLeft] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            const QPointer<Dialog> shown(dialog);
            action(dialog);
            // A failed check inside the action returns before its button is pressed; the
            // dialog must not wait for ever then.
            if (shown && shown->isVisible() && QApplication::activeModalWidget() == shown)
                shown->close();
        } else if (triesLeft > 0)
            WhenModalShown<Dialog>(action, triesLeft - 1);
    });
}
