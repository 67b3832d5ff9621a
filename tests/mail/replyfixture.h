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

// Signs data as a customs office would, with the openssl tool (the program plays no part):
// a DER signature with the data inside, by the certificate and key in PEM files. Empty when
// openssl fails.
QByteArray OpensslSign(const QByteArray& data, const QString& certFile, const QString& keyFile);

// The entries with a signature "NAME.p7s" beside each one but the envelope.
TEntries WithSignatures(const TEntries& entries, const QString& certFile, const QString& keyFile);

// A self-signed certificate and its key ("forger.pem", "forger.key") in the folder: a signer
// no configured CA vouches for. False when openssl fails.
bool MakeForeignSigner(const QString& folder);
