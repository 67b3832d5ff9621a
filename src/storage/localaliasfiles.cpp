/*
 * Opens and deletes files in one folder; both operations get their path from pathOf and give up
 * when it is empty.
 */
#include "localaliasfiles.h"

#include <QFile>
#include <QFileInfo>

QString TLocalAliasFiles::pathOf(const QString& fileName) const
{
    // fileName() returns what follows the last slash, so a/b is refused, but .. equals itself and
    // needs its own test.
    if (fileName.isEmpty() || QFileInfo(fileName).fileName() != fileName || fileName == u".." ||
        fileName.contains(u'\\'))
        return {};
    return FFolder + u'/' + fileName;
}

std::unique_ptr<QIODevice> TLocalAliasFiles::openRead(const QString& fileName)
{
    const QString path = pathOf(fileName);
    if (path.isEmpty())
        return nullptr;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}

bool TLocalAliasFiles::deleteFile(const QString& fileName)
{
    const QString path = pathOf(fileName);
    return !path.isEmpty() && QFile::remove(path);
}
