/*
 * Gives the mail tests a Dovecot mailbox reached in two ways: accounts log in to it over
 * localhost, while messages are put in and cleared straight in the server's Maildir on disk. The
 * paths and login come from the environment, and one unset variable leaves the whole object empty.
 * ReplyMessage builds raw bytes of the kind that deliver() drops into the mailbox.
 */
#include "mailservers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

TestDovecot TestDovecot::fromEnvironment(QString* missing)
{
    TestDovecot server;
    QStringList absent;
    // Collects the names of absent variables instead of stopping at the first, so the message
    // lists them together. A variable set to an empty string counts as absent.
    auto read = [&absent](const char* name) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            absent.append(QString::fromLatin1(name));
        return value;
    };
    server.maildir = read("PLEMO_TEST_DOVECOT_MAILDIR");
    server.user = read("PLEMO_TEST_DOVECOT_USER");
    server.password = read("PLEMO_TEST_DOVECOT_PASSWORD");
    const QString caDir = read("PLEMO_TEST_CA_DIR");
    server.caFile = QDir(caDir).filePath(u"ca.pem"_s);
    if (missing)
        *missing = absent.isEmpty()
                       ? QString()
                       : u"The test Dovecot is not running (scripts/services/dovecot.sh): "_s
                         u"not set: "_s +
                             absent.join(u", "_s);
    // All or nothing: with one variable absent the caller gets a default object, whose empty
    // maildir makes clear() return at once.
    return absent.isEmpty() ? server : TestDovecot();
}

TMailboxAccount TestDovecot::account(TMailboxAccount::Kind kind, bool ssl) const
{
    TMailboxAccount account;
    account.kind = kind;
    account.server = u"localhost"_s;
    const bool pop3 = kind == TMailboxAccount::Kind::Pop3;
    account.port = pop3 ? (ssl ? 24995 : 24110) : (ssl ? 24993 : 24143);
    account.user = user;
    account.password = password;
    account.ssl = ssl;
    account.caFile = caFile;
    return account;
}

void TestDovecot::clear() const
{
    // An empty path would make QDir mean the current directory, and the loops below would delete
    // files there.
    if (maildir.isEmpty())
        return;
    const QDir root(maildir);
    for (const QString& sub : {u"new"_s, u"cur"_s}) {
        QDir dir(root.filePath(sub));
        for (const QString& name : dir.entryList(QDir::Files))
            dir.remove(name);
    }
    // Folders, and whatever a test put in their place.
    for (const QFileInfo& entry :
         root.entryInfoList({u".*"_s}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // Maildir subfolders have names starting with a dot, so new, cur and tmp do not match the
        // filter and stay. A plain file in a folder's place needs the other call.
        if (entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    // The server's indexes and folder list go too, so that it looks afresh.
    for (const QString& name : root.entryList(QDir::Files))
        QFile::remove(root.filePath(name));
}

void TestDovecot::deliver(const QByteArray& raw) const
{
    // The server numbers new messages in the order of the time their names start with. A
    // name is never used twice: the server may still remember a removed one.
    static std::atomic<int> serial = 0;
    // The first delivery of a process gets 1800000001.M1P<pid>.plemotest, the second
    // 1800000002.M2P<pid>.plemotest. The process id keeps apart test programs that share the
    // mailbox.
    const int n = ++serial;
    const QString name =
        u"%1.M%2P%3.plemotest"_s.arg(1800000000 + n).arg(n).arg(QCoreApplication::applicationPid());
    // Written under tmp and then renamed into new, so the server does not pick up a half-written
    // message. The permissions are widened before the rename, for a server that runs as another
    // user.
    QFile tmp(QDir(maildir).filePath(u"tmp/"_s + name));
    if (tmp.open(QIODevice::WriteOnly)) {
        tmp.write(raw);
        tmp.close();
        tmp.setPermissions(tmp.permissions() | QFile::ReadOther | QFile::WriteOther);
        tmp.rename(QDir(maildir).filePath(u"new/"_s + name));
    }
}

QByteArray ReplyMessage(const QString& from, const QString& subject, const QString& messageId,
                        const QString& attachmentName, const QByteArray& attachment)
{
    QByteArray raw =
        "From: " + from.toUtf8() + "\r\nTo: broker@plemo.test\r\nSubject: =?utf-8?B?" +
        subject.toUtf8().toBase64() +
        "?=\r\nDate: Tue, 15 Dec 2026 10:30:00 +0000\r\nMessage-ID: <" + messageId.toUtf8() +
        ">\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"zz\"\r\n\r\n"
        "--zz\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nReply attached.\r\n"
        "--zz\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename=\"" +
        attachmentName.toUtf8() + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray encoded = attachment.toBase64();
    // MIME limits base64 lines to 76 characters: 100 bytes encode to 136 characters, sent as lines
    // of 76 and 60. An empty attachment adds no line.
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        raw += encoded.mid(at, 76) + "\r\n";
    raw += "--zz--\r\n";
    return raw;
}
