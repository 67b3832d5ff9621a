#pragma once

// Runs the plemoctl of this build in a program folder, as a user would from a shell.

#include "support/buildpaths.h"

#include <QProcess>
#include <QString>
#include <QStringList>

struct CtlResult
{
    int status;
    QString out;
    QString err;
};

inline CtlResult plemoctl(const QString& home, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PLEMO_HOME"), home);
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(BuildPaths::plemoctl), args);
    // Making a shared register's reference data takes a while on a loaded machine.
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
