#pragma once

#include <QIODevice>
#include <QString>

#include <memory>

// Files in a database alias's folder, reached the way the database server sees them.
class TAliasFiles
{
public:
    virtual ~TAliasFiles() = default;

    // Opens an existing file for shared reading; none when it does not exist or fails.
    virtual std::unique_ptr<QIODevice> openRead(const QString& fileName) = 0;
    virtual bool deleteFile(const QString& fileName) = 0;
};
