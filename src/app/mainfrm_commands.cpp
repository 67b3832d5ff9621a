// Commands whose features are still to come: shown, but disabled and saying so.
#include "mainfrm.h"

#include "widgets/unavailablecommands.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

void TMainFrm::markUnavailableCommands()
{
    // A name leaves this list when its command is connected.
    const QStringList names = {};
    for (const QString& name : names) {
        for (QObject* command : findChildren<QObject*>(name))
            MarkNotAvailable(command);
    }
}
