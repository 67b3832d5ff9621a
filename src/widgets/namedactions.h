#pragma once

#include <QList>
#include <QStringView>

#include <functional>
#include <span>

class QAction;
class QObject;

// A command of a window: the object name its buttons and tests find it by, its bilingual
// caption and what it does.
struct TNamedCommand
{
    QStringView name;
    QStringView caption;
    std::function<void()> handler;
};

// Makes one action per command, owned by `owner`, each connected once to its handler;
// returns them in the order given for the caller to add where they show.
QList<QAction*> MakeNamedActions(QObject* owner, std::span<const TNamedCommand> commands);
