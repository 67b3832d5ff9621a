// Customs replies read back from a real mailbox: replies put into the test Dovecot are listed,
// fetched, shown one line each and, when their signatures verify against the customs CA,
// archived against their certificates. One reply file is shown by plemoctl reply.
#include "base/xmlinifile.h"
#include "mail/mailservers.h"
#include "mail/replyfixture.h"
#include "plemoctlrun.h"
#include "settings/customsmailboxes.h"
#include "settings/mailparams.h"
#include "settings/mainsettings.h"
#include "signing/testca.h"
#include "storage/dbdatabase.h"
#include "storage/defaultdatabase.h"
#include "support/envguard.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The mailbox settings as the program saves them, aimed at the test Dovecot over IMAPS.
void writeSettings(const QString& home, const TestDovecot& dovecot)
{
    TXmlIniFile ini(home + u"/database/plemo.ini"_s);
    ini.WriteString(u"EdsSettings"_s, u"LibraryPath"_s, EUCustomFolder());
    ini.WriteString(u"CustomsMailboxes"_s, u"Reception"_s, u"reception@customs.test"_s);
    TMailParams mail;
    mail.ReadFromPOP3 = true;
    mail.UseImap = true;
    mail.Pop3SSL = true;
    mail.POP3Server = u"127.0.0.1"_s;
    mail.POP3Port = u"24993"_s;
    mail.POP3User = dovecot.user;
    mail.POP3Pswd = dovecot.password;
    mail.TlsCaFile = dovecot.caFile;
    ini.WriteSection(u"main"_s, u"PrivateSettings"_s,
                     BuildMainSettingsLines(TMainWindowSettings(), mail));
    ASSERT_TRUE(ini.UpdateFile()) << qPrintable(ini.FileName());
}

// Signed by the certificate and key named (PEM files), or unsigned without them.
QByteArray replyPackage(const QString& folder, int corId, int actionCode, const QString& cert = {},
                        const QString& key = {})
{
    // The id ends in the certificate key padded to six digits, so corId 15 gives
    // 20261215103000-000015. The part before the dash is the same in each reply made here, so
    // replies differ by key alone.
    const QString id = u"20261215103000-%1"_s.arg(corId, 6, 10, QChar(u'0'));
    // doclist.xml names response.xml as the document of the package; the action code and the id
    // travel inside response.xml.
    const TEntries entries = {
        {u"doclist.xml"_s, DocList({{u"61"_s, {}, {}, u"response.xml"_s}})},
        {u"response.xml"_s, Response(u"EdAction"_s, QString::number(actionCode), id)}};
    // An empty cert alone selects the unsigned form, whatever key holds. The key in the file name
    // keeps packages for different certificates apart in one folder.
    const QString path = WriteZip(folder + u"/reply%1.zip"_s.arg(corId),
                                  cert.isEmpty() ? entries : WithSignatures(entries, cert, key));
    QFile file(path);
    // A file that cannot be opened gives an empty array rather than a failure here, so a caller
    // that depends on the package has to check for that.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Nine messages go into the mailbox: five that verify, two from customs that do not, and two from
// other senders. One run of plemoctl replies has to sort them, and the test then compares its
// output with the rows in the archive.
TEST(PlemoctlReplies, VerifiedRepliesAreArchivedAgainstTheirCertificatesTheOthersListed)
{
    TestCa ca;
    ASSERT_TRUE(ca.ok()) << qPrintable(ca.error());
    // Has to succeed before reply 21 is built, which is signed with the forger files.
    ASSERT_TRUE(MakeForeignSigner(ca.path({})));
    // plemoctl runs as a separate process and finds the signing settings through this variable, so
    // it verifies against the test CA.
    EnvGuard eucustom("EUCUSTOM_SETTINGS", ca.settingsFile().toLocal8Bit());
    const QString cert = ca.path(u"signer.pem"_s);
    const QString key = ca.path(u"signer.key"_s);
    QString missing;
    const TestDovecot dovecot = TestDovecot::fromEnvironment(&missing);
    ASSERT_TRUE(missing.isEmpty()) << "the test Dovecot is not running: " << qPrintable(missing);
    // Messages left by an earlier run would be listed too and upset the count of seven below.
    dovecot.clear();
    QTemporaryDir home;
    QTemporaryDir work;
    // The first list creates the database in the fresh home; the settings file is then written
    // into that same folder.
    ASSERT_EQ(plemoctl(home.path(), {u"list"_s}).status, 0);
    writeSettings(home.path(), dovecot);

    const QString customs = CustomsMailboxes().value(0);
    ASSERT_FALSE(customs.isEmpty());
    // Five signed by customs, sent in one minute, as customs answers a batch; the last from
    // the configured reception mailbox.
    for (int corId = 15; corId < 20; ++corId) {
        // Keys 15 to 19 get action codes 1 to 5, for example corId 17 gets code 3. Only the code 1
        // of reply 15 has its text checked below.
        const QByteArray package = replyPackage(work.path(), corId, corId - 14, cert, key);
        ASSERT_FALSE(package.isEmpty());
        // Reply 19 comes from the Reception address of writeSettings, which shows that a
        // configured mailbox counts as customs as well as the first one of the list.
        dovecot.deliver(ReplyMessage(corId == 19 ? u"reception@customs.test"_s : customs,
                                     u"Відповідь"_s, u"reply-%1@customs"_s.arg(corId),
                                     u"reply%1.zip"_s.arg(corId), package));
    }
    // From the customs address, but unsigned, or signed by a certificate customs never had.
    dovecot.deliver(ReplyMessage(customs, u"Відповідь"_s, u"reply-20@customs"_s, u"reply20.zip"_s,
                                 replyPackage(work.path(), 20, 3)));
    // This package does have signatures, so it must be told apart from the unsigned one: it ends
    // as invalid, not as unsigned.
    dovecot.deliver(ReplyMessage(
        customs, u"Відповідь"_s, u"reply-21@customs"_s, u"reply21.zip"_s,
        replyPackage(work.path(), 21, 3, ca.path(u"forger.pem"_s), ca.path(u"forger.key"_s))));
    // Mail from anybody else is left alone, also when its display name is a customs address.
    dovecot.deliver(ReplyMessage(u"someone@example.org"_s, u"Hello"_s, u"other@example.org"_s,
                                 u"reply99.zip"_s, replyPackage(work.path(), 99, 1, cert, key)));
    dovecot.deliver(ReplyMessage(u"\""_s + customs + u"\" <forger@example.org>"_s, u"Hello"_s,
                                 u"forged@example.org"_s, u"reply98.zip"_s,
                                 replyPackage(work.path(), 98, 3)));

    const CtlResult result = plemoctl(home.path(), {u"replies"_s});
    // Status 2 goes with the two replies that did not verify, although the listing itself is
    // complete.
    ASSERT_EQ(result.status, 2) << qPrintable(result.err);
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    // Five valid, one unsigned and one invalid make seven; messages 98 and 99 must not show up.
    ASSERT_EQ(lines.size(), 7) << qPrintable(result.out + result.err);
    for (int corId = 15; corId < 22; ++corId) {
        // The tabs on both sides match the whole file name column. Without a match value(0) is an
        // empty string, so the checks below fail instead of reading past the list.
        const QString line = lines.filter(u"\treply%1.zip\t"_s.arg(corId)).value(0);
        EXPECT_TRUE(line.startsWith(QString::number(corId) + u'\t')) << qPrintable(line);
        const QString state = corId < 20 ? u"valid"_s : corId == 20 ? u"unsigned"_s : u"invalid"_s;
        EXPECT_TRUE(line.endsWith(u'\t' + state)) << qPrintable(line);
    }
    EXPECT_TRUE(result.err.contains(u"reply20.zip: Не підписано"_s)) << qPrintable(result.err);
    EXPECT_TRUE(result.err.contains(u"reply21.zip: Підпис недійсний"_s)) << qPrintable(result.err);
    // Reply 15 carries action code 1, and the listing shows it as this text.
    EXPECT_TRUE(
        lines.filter(u"\treply15.zip"_s).value(0).contains(u"Документ прийнято до БД митниці"_s))
        << qPrintable(result.out);

    QString error;
    auto db = TDbDatabase::OpenSqlite(EmbeddedDatabaseFile(home.filePath(u"database"_s)), &error);
    ASSERT_TRUE(db) << qPrintable(error);
    QList<QVariantList> rows;
    // Incoming replies have dir = 1. The order by cor_id lets row i be compared with key 15 + i.
    ASSERT_TRUE(db->selectRows(u"SELECT cor_id, filename, description FROM mail_files WHERE "
                               u"dir = 1 ORDER BY cor_id"_s,
                               {}, rows));
    // The ids share one timestamp, so an archive that told replies apart by time alone would hold
    // fewer than five rows. Replies 20 and 21 are listed but must not be here.
    ASSERT_EQ(rows.size(), 5) << "every verified reply is archived, though all came in one minute";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[i][0].toInt(), 15 + i);
        EXPECT_EQ(rows[i][1].toString(), u"reply%1.zip"_s.arg(15 + i));
    }
    // The mailbox outlives the test, so it is emptied again for whoever uses it next.
    dovecot.clear();
}

// The reply command reads a file instead of a mailbox, so only the signing library is configured.
// It is tried on a signed package, an unsigned one and a bare signed response.
TEST(PlemoctlReply, OneReplyFileWithItsSignatureState)
{
    TestCa ca;
    ASSERT_TRUE(ca.ok()) << qPrintable(ca.error());
    EnvGuard eucustom("EUCUSTOM_SETTINGS", ca.settingsFile().toLocal8Bit());
    QTemporaryDir home;
    QTemporaryDir work;
    ASSERT_EQ(plemoctl(home.path(), {u"list"_s}).status, 0);
    TXmlIniFile ini(home.filePath(u"database/plemo.ini"_s));
    ini.WriteString(u"EdsSettings"_s, u"LibraryPath"_s, EUCustomFolder());
    ASSERT_TRUE(ini.UpdateFile());
    const QString cert = ca.path(u"signer.pem"_s);
    const QString key = ca.path(u"signer.key"_s);

    const QString signedFile = work.filePath(u"signed.zip"_s);
    {
        // The block closes the file, which writes out its buffer, before plemoctl reads it. The
        // name signed.zip has no number in it, so the 15 expected below can only come from the
        // contents.
        QFile out(signedFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(replyPackage(work.path(), 15, 3, cert, key));
    }
    const QString unsignedFile = work.filePath(u"unsigned.zip"_s);
    {
        QFile out(unsignedFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(replyPackage(work.path(), 16, 3));
    }
    const QByteArray response = Response(u"EdAction"_s, u"3"_s, u"20261215103000-000017"_s);
    const QString p7s = work.filePath(u"answer.p7s"_s);
    {
        QFile out(p7s);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // No zip here: answer.p7s is the only file written, so the response and its key 17 have to
        // be read out of the signed message itself.
        out.write(OpensslSign(response, cert, key));
    }
    struct Case
    {
        QString file;
        int status;
        QString certificate;
        QString state;
    };
    // An unsigned reply is still shown in full with its certificate and text; only the state and
    // the exit status 2 set it apart.
    for (const Case& c :
         {Case{signedFile, 0, u"15"_s, u"valid"_s}, Case{unsignedFile, 2, u"16"_s, u"unsigned"_s},
          Case{p7s, 0, u"17"_s, u"valid"_s}}) {
        SCOPED_TRACE(c.file.toStdString());
        const CtlResult result = plemoctl(home.path(), {u"reply"_s, c.file});
        EXPECT_EQ(result.status, c.status) << qPrintable(result.out + result.err);
        const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
        // The signature state has to be the first line, before anything the reply claims. The
        // closing tab keeps a longer word from passing as the state.
        EXPECT_TRUE(lines.value(0).startsWith(u"signature\t"_s + c.state + u'\t'))
            << qPrintable(result.out);
        EXPECT_TRUE(lines.contains(u"certificate\t"_s + c.certificate)) << qPrintable(result.out);
        // All three replies carry action code 3, so they share this text.
        EXPECT_TRUE(lines.contains(u"document\tДокумент оформлено"_s)) << qPrintable(result.out);
    }
    // Without a file name the command is incomplete, which also ends in status 2.
    EXPECT_EQ(plemoctl(home.path(), {u"reply"_s}).status, 2);
}
