#pragma once

#include "support/printqstring.h"

#include "support/envguard.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TDbDatabase;

using TEntries = QList<QPair<QString, QByteArray>>;

// The program's embedded database in a temporary home, reached through the client session
// and the reference cache as the window reaches it.
class ReplyHome
{
public:
    ReplyHome();
    ~ReplyHome();

    bool ok() const { return FDb != nullptr; }
    TDbDatabase& db() const { return *FDb; }
    QString path(const QString& name) const { return FDir.filePath(name); }
    int archiveCount() const;

private:
    QTemporaryDir FDir;
    std::unique_ptr<EnvGuard> FHome;
    TDbDatabase* FDb = nullptr;
};

// Writes a zip archive of the entries; the file's path.
QString WriteZip(const QString& fileName, const TEntries& entries);

// A document list: (DocCode, ID, ParentID, FileName) per Document; empty parts left out.
QByteArray DocList(const QList<QStringList>& documents);

// A customs response document.
QByteArray Response(const QString& root, const QString& actionCode, const QString& messageId);
