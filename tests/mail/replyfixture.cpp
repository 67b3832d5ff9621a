/*
 * Builds what the reply tests feed to the program: a temporary home with its database open, and
 * reply packages with their XML and signatures. ReplyHome points the program at its folder,
 * connects, and keeps the pointer the tests query; check ok() before db() or archiveCount(), which
 * dereference it. DocList and Response make XML bytes, WithSignatures adds what OpensslSign
 * returns, and WriteZip packs the entries. The helpers report failure by an empty or false result,
 * so the test must check it.
 */
#include "replyfixture.h"

#include "packages/imfxzip.h"
#include "refdata/datacache.h"
#include "storage/certdata.h"
#include "storage/connectdatabase.h"
#include "storage/dbdatabase.h"
#include "storage/dmremote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::Literals::StringLiterals;

ReplyHome::ReplyHome()
{
    // Set before ConnectDatabase, so that the database opens under the temporary folder.
    FHome = std::make_unique<EnvGuard>("PLEMO_HOME", QFile::encodeName(FDir.path()));
    QDir().mkpath(FDir.filePath(u"database"_s));
    const TAliasList aliases = {{CertDataAlias, u"database"_s}};
    if (ConnectDatabase(aliases, u"database"_s, false) != ConnectedAsConfigured)
        return;
    FDb = dmRemote().GetDatabase(CertDataAlias);
    CreateDataCache(CertDataAlias);
}

ReplyHome::~ReplyHome()
{
    // Undoes the constructor in reverse. This body runs before the members are destroyed, so FDir
    // removes its folder after the server is freed.
    FreeDataCache();
    dmRemote().SetActive(false);
    FreeEmbeddedServer();
}

int ReplyHome::archiveCount() const
{
    return FDb->selectValue(u"SELECT COUNT(*) FROM mail_files"_s, {}).value_or(-1).toInt();
}

QString WriteZip(const QString& fileName, const TEntries& entries)
{
    TZipWriter zip;
    if (!zip.create(fileName))
        return {};
    for (const auto& [name, bytes] : entries)
        if (!zip.add(name, bytes))
            return {};
    return zip.close() ? fileName : QString();
}

QByteArray DocList(const QList<QStringList>& documents)
{
    // Values go in unescaped, so they must hold no "<" or "&". An empty list still gives a
    // well-formed root without a Document.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cor version=\"3\">"
                     "<SenderProgName>Plemo</SenderProgName>";
    const char* names[] = {"DocCode", "ID", "ParentID", "FileName"};
    for (const QStringList& doc : documents) {
        xml += "<Document>";
        for (int i = 0; i < 4 && i < doc.size(); ++i)
            if (!doc[i].isEmpty())
                xml += QByteArray("<") + names[i] + ">" + doc[i].toUtf8() + "</" + names[i] + ">";
        xml += "</Document>";
    }
    return xml + "</cor>";
}

QByteArray Response(const QString& root, const QString& actionCode, const QString& messageId)
{
    // The arguments are appended as UTF-8 under a windows-1251 declaration, so they must be ASCII,
    // where the two agree.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<" + root.toUtf8() + ">";
    if (!actionCode.isEmpty())
        xml += "<ActionCode>" + actionCode.toUtf8() + "</ActionCode>";
    if (!messageId.isEmpty())
        xml += "<MessageID>" + messageId.toUtf8() + "</MessageID>";
    // windows-1251 bytes of "Митниця" and of "Київ"
    xml += "<UserName>broker</UserName><Sender>a@b.ua</Sender><FileName>cert15.xml</FileName>"
           "<ActionDate>20240131T140509</ActionDate><OrgCode>UA100</OrgCode>"
           "<OrgName>\xcc\xe8\xf2\xed\xe8\xf6\xff</OrgName>";
    return xml + "</" + root.toUtf8() + ">";
}

QByteArray OpensslSign(const QByteArray& data, const QString& certFile, const QString& keyFile)
{
    QProcess openssl;
    openssl.start(u"openssl"_s, {u"cms"_s, u"-sign"_s, u"-binary"_s, u"-nodetach"_s, u"-outform"_s,
                                 u"DER"_s, u"-signer"_s, certFile, u"-inkey"_s, keyFile});
    if (!openssl.waitForStarted())
        return {};
    openssl.write(data);
    // openssl reads standard input to its end; with the channel left open it would wait until the
    // timeout.
    openssl.closeWriteChannel();
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return {};
    return openssl.readAllStandardOutput();
}

TEntries WithSignatures(const TEntries& entries, const QString& certFile, const QString& keyFile)
{
    TEntries signedEntries = entries;
    for (const auto& [name, bytes] : entries) {
        if (name.compare(u"envelope.xml"_s, Qt::CaseInsensitive) == 0)
            continue;
        // Only the last suffix is replaced: resp.xml gets resp.p7s. The copy grows, not the list
        // being walked.
        signedEntries.append({QFileInfo(name).completeBaseName() + u".p7s"_s,
                              OpensslSign(bytes, certFile, keyFile)});
    }
    return signedEntries;
}

bool MakeForeignSigner(const QString& folder)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    // -nodes leaves the key without a passphrase, so OpensslSign can use it unattended.
    openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s,
                                 u"-keyout"_s, u"forger.key"_s, u"-out"_s, u"forger.pem"_s,
                                 u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=Customs Forger"_s});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}
