#pragma once

#include "support/buildpaths.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The workbooks of make_workbooks.py, written once per test process into a temporary
// folder. Empty with the reason in error when the writer could not run.
inline QString TestWorkbookFolder(QString* error = nullptr)
{
    static std::unique_ptr<QTemporaryDir> folder;
    static QString failure;
    if (!folder && failure.isEmpty()) {
        folder = std::make_unique<QTemporaryDir>();
        QProcess writer;
        writer.start(QString::fromUtf8(BuildPaths::python),
                     {QString::fromUtf8(BuildPaths::makeWorkbooks), folder->path()});
        if (!writer.waitForFinished(180000) || writer.exitCode() != 0) {
            failure = QString::fromUtf8("make_workbooks.py failed (needs python3-openpyxl and "
                                        "python3-xlwt): ") +
                      QString::fromLocal8Bit(writer.readAllStandardError());
            folder.reset();
        }
    }
    if (error)
        *error = failure;
    return folder ? folder->path() : QString();
}

inline QString TestWorkbook(const QString& name)
{
    return QDir(TestWorkbookFolder()).filePath(name);
}
