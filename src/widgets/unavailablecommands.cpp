/*
 * Keeps commands disabled while their feature is not there, by storing a mark on the object itself
 * as a dynamic property. MarkNotAvailable sets it, and SetCommandEnabled and
 * RetranslateNotAvailable consult it before they touch the command. Widgets and actions are both
 * handled; the state of other objects is left alone.
 */
#include "widgets/unavailablecommands.h"

#include "base/langtext.h"

#include <QAction>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

const char NotAvailableProperty[] = "plemoNotAvailable";

void applyState(QObject* command, bool enabled, const QString& toolTip)
{
    if (auto* widget = qobject_cast<QWidget*>(command)) {
        widget->setEnabled(enabled);
        // An empty text leaves the present tool tip alone, which SetCommandEnabled relies on.
        if (!toolTip.isEmpty())
            widget->setToolTip(toolTip);
    } else if (auto* action = qobject_cast<QAction*>(command)) {
        action->setEnabled(enabled);
        if (!toolTip.isEmpty())
            action->setToolTip(toolTip);
    }
}

QString notAvailableText()
{
    return PickLangText(u"Команда пока недоступна|Команда поки що недоступна");
}

} // namespace

void MarkNotAvailable(QObject* command)
{
    if (!command)
        return;
    command->setProperty(NotAvailableProperty, true);
    applyState(command, false, notAvailableText());
}

bool IsNotAvailable(const QObject* command)
{
    return command && command->property(NotAvailableProperty).toBool();
}

void SetCommandEnabled(QObject* command, bool enabled)
{
    if (command)
        applyState(command, enabled && !IsNotAvailable(command), {});
}

void RetranslateNotAvailable(QObject* root)
{
    const QString text = notAvailableText();
    // findChildren() searches the descendants at any depth, but not root itself.
    for (QObject* object : root->findChildren<QObject*>()) {
        if (IsNotAvailable(object))
            applyState(object, false, text);
    }
}
