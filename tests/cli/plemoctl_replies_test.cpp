// Customs replies read back from a real mailbox: five replies put into the test Dovecot are
// listed, fetched, shown one line each and archived against their certificates.
#include "base/xmlinifile.h"
#include "mail/mailservers.h"
#include "mail/replyfixture.h"
#include "plemoctlrun.h"
#include "settings/customsmailboxes.h"
#include "settings/mailparams.h"
#include "settings/mainsettings.h"
#include "storage/dbdatabase.h"
#include "storage/defaultdatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The mailbox settings as the program saves them, aimed at the test Dovecot over IMAPS.
void writeSettings(const QString& home, const TestDovecot& dovecot)
{
    // The fields named after POP3 also carry the server, port and login when UseImap is set, so
    // the IMAP account is described through them.
    TMailParams mail;
    mail.ReadFromPOP3 = true;
    mail.UseImap = true;
    mail.Pop3SSL = true;
    mail.POP3Server = u"127.0.0.1"_s;
    mail.POP3Port = u"24993"_s;
    mail.POP3User = dovecot.user;
    mail.POP3Pswd = dovecot.password;
    // The certificate authority file comes from the fixture along with the login, for use with the
    // TLS connection.
    mail.TlsCaFile = dovecot.caFile;
    TXmlIniFile ini(home + u"/database/plemo.ini"_s);
    ini.WriteSection(u"main"_s, u"PrivateSettings"_s,
                     BuildMainSettingsLines(TMainWindowSettings(), mail));
    ASSERT_TRUE(ini.UpdateFile()) << qPrintable(ini.FileName());
}

// Builds a zip holding a document list and the response it names, and returns its bytes. The
// result is empty if the zip cannot be opened, which the caller checks for the five customs
// replies.
QByteArray replyPackage(const QString& folder, int corId, int actionCode)
{
    // The number is padded to six digits, so 15 gives 20261215103000-000015. All the ids share the
    // same time part and differ only in these digits. Apart from the zip name, this is the only
    // place where the certificate number enters the package.
    const QString id = u"20261215103000-%1"_s.arg(corId, 6, 10, QChar(u'0'));
    const QString path =
        WriteZip(folder + u"/reply%1.zip"_s.arg(corId),
                 {{u"doclist.xml"_s, DocList({{u"61"_s, {}, {}, u"response.xml"_s}})},
                  {u"response.xml"_s, Response(u"EdAction"_s, QString::number(actionCode), id)}});
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(PlemoctlReplies, FiveRepliesFromTheMailboxAreArchivedAgainstTheirCertificates)
{
    QString missing;
    const TestDovecot dovecot = TestDovecot::fromEnvironment(&missing);
    ASSERT_TRUE(missing.isEmpty()) << "the test Dovecot is not running: " << qPrintable(missing);
    // Messages left from an earlier run would spoil the exact count of five; the clear at the end
    // is not reached when a fatal check fails.
    dovecot.clear();
    QTemporaryDir home;
    QTemporaryDir work;
    // Runs on an empty home first, so that the database exists before the settings are written
    // beside it.
    ASSERT_EQ(plemoctl(home.path(), {u"list"_s}).status, 0);
    writeSettings(home.path(), dovecot);

    // value(0) yields an empty string for an empty list, which the next check catches. The sender
    // matters, because replies are picked out by it.
    const QString customs = CustomsMailboxes().value(0);
    ASSERT_FALSE(customs.isEmpty());
    // All five sent in one minute, as customs answers a batch.
    for (int corId = 15; corId < 20; ++corId) {
        // Certificates 15 to 19 get action codes 1 to 5, so reply15.zip carries code 1, whose
        // description is checked below.
        const QByteArray package = replyPackage(work.path(), corId, corId - 14);
        ASSERT_FALSE(package.isEmpty());
        dovecot.deliver(ReplyMessage(customs, u"Відповідь"_s, u"reply-%1@customs"_s.arg(corId),
                                     u"reply%1.zip"_s.arg(corId), package));
    }
    // Mail from anybody else is left alone.
    dovecot.deliver(ReplyMessage(u"someone@example.org"_s, u"Hello"_s, u"other@example.org"_s,
                                 u"reply99.zip"_s, replyPackage(work.path(), 99, 1)));

    const CtlResult result = plemoctl(home.path(), {u"replies"_s});
    ASSERT_EQ(result.status, 0) << qPrintable(result.err);
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << qPrintable(result.out + result.err);
    for (int corId = 15; corId < 20; ++corId) {
        // The leading tab ties the match to the start of a field. If no line matches, value(0) is
        // empty and the check on the leading number fails.
        const QString line = lines.filter(u"\treply%1.zip"_s.arg(corId)).value(0);
        EXPECT_TRUE(line.startsWith(QString::number(corId) + u'\t')) << qPrintable(line);
    }
    EXPECT_TRUE(
        lines.filter(u"\treply15.zip"_s).value(0).contains(u"Документ прийнято до БД митниці"_s))
        << qPrintable(result.out);

    QString error;
    auto db = TDbDatabase::OpenSqlite(EmbeddedDatabaseFile(home.filePath(u"database"_s)), &error);
    ASSERT_TRUE(db) << qPrintable(error);
    QList<QVariantList> rows;
    // Rows with dir = 1 are the received files. The order by cor_id lets row i be compared with
    // certificate 15 + i. No certificates are saved by this test, so the numbers must come from
    // the replies.
    ASSERT_TRUE(db->selectRows(u"SELECT cor_id, filename, description FROM mail_files WHERE "
                               u"dir = 1 ORDER BY cor_id"_s,
                               {}, rows));
    ASSERT_EQ(rows.size(), 5) << "every reply is archived, though all came in one minute";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[i][0].toInt(), 15 + i);
        EXPECT_EQ(rows[i][1].toString(), u"reply%1.zip"_s.arg(15 + i));
    }
    dovecot.clear();
}
