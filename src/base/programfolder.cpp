/*
 * Builds the program's paths on one base folder, which is looked up again at each call.
 */
#include "programfolder.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::Literals::StringLiterals;

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("PLEMO_HOME");
    // A relative PLEMO_HOME is taken from the current directory, and cleanPath resolves ".." and
    // doubled slashes.
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return QCoreApplication::applicationDirPath();
}

QString ProgramFilePath()
{
#ifdef Q_OS_WIN
    return ProgramFolder() + u"/plemo.exe"_s;
#else
    return ProgramFolder() + u"/plemo"_s;
#endif
}

QString DatabaseFolderPath()
{
    return ProgramFolder() + u'/' + DatabaseFolder;
}
