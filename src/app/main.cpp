#include "singleinstance.h"
#include "startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"plemo"_s);
    QApplication::setOrganizationName(u"Tarvo"_s);

    // A package named on the command line (the file manager's "open with") is imported
    // after a question; a second start hands it to the running copy.
    const QStringList args = QApplication::arguments().mid(1);
    const QString openFile = args.isEmpty() ? QString() : QFileInfo(args[0]).absoluteFilePath();

    // A second start only brings the running window to the front.
    TSingleInstance instance;
    if (!instance.Acquire(openFile))
        return 0;
    QObject::connect(&instance, &TSingleInstance::activationRequested, &RaiseMainWindow);
    QObject::connect(&instance, &TSingleInstance::fileOpenRequested, &OpenPackageInMainWindow);

    int result = 0;
    if (RunStartup()) {
        if (!openFile.isEmpty())
            QTimer::singleShot(0, [openFile] { OpenPackageInMainWindow(openFile); });
        result = QApplication::exec();
    }
    ShutdownApplication();
    return result;
}
