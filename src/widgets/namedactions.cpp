/*
 * Turns a table of commands into actions; captions go through PickLangText once, at creation, and
 * the owner doubles as connection context, so handlers stop with it.
 */
#include "widgets/namedactions.h"

#include "base/langtext.h"

#include <QAction>

QList<QAction*> MakeNamedActions(QObject* owner, std::span<const TNamedCommand> commands)
{
    QList<QAction*> actions;
    actions.reserve(qsizetype(commands.size()));
    for (const TNamedCommand& command : commands) {
        auto* action = new QAction(PickLangText(command.caption), owner);
        action->setObjectName(command.name.toString());
        QObject::connect(action, &QAction::triggered, owner, command.handler);
        actions << action;
    }
    return actions;
}
