#pragma once

#include <QDir>
#include <QString>

// File dialogs and signing libraries may move the process's current folder; the guard puts
// it back on the way out.
class TCurrentFolderGuard
{
public:
    TCurrentFolderGuard() : FFolder(QDir::currentPath()) {}
    ~TCurrentFolderGuard() { QDir::setCurrent(FFolder); }
    TCurrentFolderGuard(const TCurrentFolderGuard&) = delete;
    TCurrentFolderGuard& operator=(const TCurrentFolderGuard&) = delete;

private:
    QString FFolder;
};
