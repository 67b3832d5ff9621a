#pragma once

#include "aliasfiles.h"

// The alias's folder on this machine, reached directly. Only bare file names are served,
// so a name can never leave the folder.
class TLocalAliasFiles : public TAliasFiles
{
public:
    explicit TLocalAliasFiles(QString folder) : FFolder(std::move(folder)) {}

    std::unique_ptr<QIODevice> openRead(const QString& fileName) override;
    bool deleteFile(const QString& fileName) override;

private:
    QString pathOf(const QString& fileName) const;

    QString FFolder;
};
