/*
 * Takes the program from the single-instance check through start-up and the event loop to
 * shutdown.
 */
#include "singleinstance.h"
#include "startup.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"plemo"_s);
    QApplication::setOrganizationName(u"Tarvo"_s);

    // A second start only brings the running window to the front.
    TSingleInstance instance;
    if (!instance.Acquire())
        return 0;
    QObject::connect(&instance, &TSingleInstance::activationRequested, &RaiseMainWindow);

    int result = 0;
    // When start-up returns false the event loop is skipped and the exit code stays 0, yet
    // ShutdownApplication still runs.
    if (RunStartup())
        result = QApplication::exec();
    ShutdownApplication();
    return result;
}
