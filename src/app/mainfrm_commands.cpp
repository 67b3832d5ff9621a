// Commands whose features are still to come: shown, but disabled and saying so.
#include "mainfrm.h"

#include "widgets/unavailablecommands.h"

using namespace Qt::Literals::StringLiterals;

void TMainFrm::markUnavailableCommands()
{
    // A name leaves this list when its command is connected.
    const QString names[] = {
        u"btnRunEDSDialog"_s,
    };
    for (const QString& name : names) {
        for (QObject* command : findChildren<QObject*>(name))
            MarkNotAvailable(command);
    }
}
