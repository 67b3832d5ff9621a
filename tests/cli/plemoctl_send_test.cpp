/*
 * Runs plemoctl send against a test SMTP server and checks every place a sending leaves its mark:
 * the exit status, the printed text, the mailbox, the archive table and the package folder. One
 * stored certificate is sent three times, with good settings, with a wrong password and to a
 * server that stays silent, and the settings file is rewritten before each run. A last part asks
 * for the web service without configuring it. The runs share one database and one package folder,
 * so their order matters.
 */
#include "base/xmlinifile.h"
#include "certpage/certificatestore.h"
#include "mail/mailsink.h"
#include "packages/imfxexport.h"
#include "plemoctlrun.h"
#include "settings/commonsettings.h"
#include "settings/mailparams.h"
#include "settings/mainsettings.h"
#include "signing/testca.h"
#include "storage/dbtable.h"
#include "storage/defaultdatabase.h"
#include "support/envguard.h"
#include "support/stallpeer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stores one certificate with an exporter and one line of goods, and returns its key. It checks
// with EXPECT because the fatal ASSERT forms cannot be used in a function that returns a value.
qint64 storeCertificate(TDbDatabase& db)
{
    TCertificate c;
    c.cert = {{u"cor_number"_s, u"AB 15"_s},
              {u"cor_dest_code"_s, u"DE"_s},
              {u"cor_fill_date"_s, QDate(2024, 1, 31)}};
    c.exporter = {{u"cor_cli_code"_s, u"12345678"_s},
                  {u"cor_cli_name"_s, u"Сталь"_s},
                  {u"cor_cli_cnt"_s, u"UA"_s}};
    c.goods = {{u"pipes"_s, 12.5, u"166"_s, u"kg"_s, u"17"_s, QDate(2024, 1, 5)}};
    const TSaveResult saved = SaveCertificate(db, c);
    EXPECT_TRUE(saved.ok) << qPrintable(saved.error);
    return saved.corId;
}

// The mail settings as the program saves them, aimed at the test SMTP server, the signing
// library of this build, and one reception mailbox.
void writeSettings(const QString& home, const QString& password, const QString& mailbox,
                   const QString& imfxFolder, int silentPort = 0)
{
    TMailParams mail = SinkMailParams(u"broker@plemo.test"_s);
    // An empty password keeps the working one that SinkMailParams supplied.
    if (!password.isEmpty())
        mail.SmtpPassword = password;
    // A port above zero swaps the test server for the silent local one. The short timeouts keep
    // the run from waiting long for an answer that does not come.
    if (silentPort > 0) {
        mail.SmtpServer = u"127.0.0.1"_s;
        mail.SmtpPort = QString::number(silentPort);
        mail.ConnectTimeout = 2;
        mail.StallTimeout = 3;
    }
    mail.DuaneCode = u"UA100000"_s;
    mail.AddDuaneCode = u"UA100020"_s;
    TXmlIniFile ini(home + u"/database/plemo.ini"_s);
    ini.WriteSection(u"main"_s, u"PrivateSettings"_s,
                     BuildMainSettingsLines(TMainWindowSettings(), mail));
    ini.WriteString(u"EdsSettings"_s, u"LibraryPath"_s, EUCustomFolder());
    ini.WriteString(u"CustomsMailboxes"_s, u"Reception"_s, mailbox);
    // The folder is held in a setting of this process, which WriteCommonSettings puts into the
    // file. It is set just for that call and emptied afterwards, so it does not linger in the test
    // process.
    SetImfxFilesDir(imfxFolder);
    WriteCommonSettings(ini);
    SetImfxFilesDir(QString());
    ASSERT_TRUE(ini.UpdateFile()) << qPrintable(ini.FileName());
}

int archiveCount(TDbDatabase& db, const QString& mailbox)
{
    // Counts the outgoing rows (dir = 0) archived for one mailbox. A query without a result gives
    // -1, which matches neither the 0 nor the 1 expected by the test, so a failed read cannot pass
    // for an empty archive.
    return db
        .selectValue(u"SELECT COUNT(*) FROM mail_files WHERE description = ? AND sentby = 1 "
                     u"AND dir = 0"_s,
                     {mailbox})
        .value_or(-1)
        .toInt();
}

} // namespace

TEST(PlemoctlSend, DeliversToTheCustomsMailboxOrKeepsThePackage)
{
    TestCa ca;
    ASSERT_TRUE(ca.ok()) << qPrintable(ca.error());
    EnvGuard eucustom("EUCUSTOM_SETTINGS", ca.settingsFile().toLocal8Bit());
    QTemporaryDir home;
    ASSERT_EQ(plemoctl(home.path(), {u"list"_s}).status, 0);
    QString error;
    auto db = TDbDatabase::OpenSqlite(EmbeddedDatabaseFile(home.filePath(u"database"_s)), &error);
    ASSERT_TRUE(db) << qPrintable(error);
    const qint64 corId = storeCertificate(*db);
    const QString imfx = home.filePath(u"imfx"_s);
    ASSERT_TRUE(QDir().mkpath(imfx));
    // The path is the same for all cases. The delivered case therefore has to come first, while no
    // refused sending has left a package there.
    const QString package = QDir(imfx).filePath(ProposedPackageName(corId));

    struct Case
    {
        const char* name;
        QString password; // empty: the right one
        int status;
        QString says;
        bool packageKept;
    };
    const Case cases[] = {
        {"delivered", {}, 0, u"відправлено отримувачу : "_s, false},
        {"login refused", u"wrong"_s, 1, u"збережено у теку:\n"_s + imfx, true},
        {"server that never answers", {}, 1, u"Сервер 127.0.0.1 не відповів"_s, true},
    };
    // Has to stay alive until the last case has run, since that case connects to its port.
    StallPeer silent(StallPeer::Mode::Silent);
    ASSERT_GT(silent.port(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new address for each case means that the messages and the archive rows counted below
        // come from this run alone, although server and database are shared.
        const QString mailbox = UniqueAddress(u"eur1"_s);
        const bool hangs = std::string_view(c.name) == "server that never answers";
        writeSettings(home.path(), c.password, mailbox, imfx, hangs ? silent.port() : 0);
        const CtlResult run = plemoctl(home.path(), {u"send"_s, QString::number(corId)});
        EXPECT_EQ(run.status, c.status) << qPrintable(run.err);
        // The same heading opens the report either way, but success is printed to standard output
        // and failure to standard error.
        const QString printed = c.status == 0 ? run.out : run.err;
        EXPECT_TRUE(printed.startsWith(u"Електронні повідомлення\n"_s)) << qPrintable(printed);
        EXPECT_TRUE(printed.contains(c.says)) << qPrintable(printed);
        // Mail errors often quote the login, so the real password must not turn up in the report.
        EXPECT_FALSE(printed.contains(RequiredEnv("PLEMO_TEST_SMTP_PASSWORD")));
        EXPECT_EQ(SinkMessagesTo(mailbox).size(), c.status == 0 ? 1 : 0);
        // Only a delivered package is archived; a failed sending leaves no row that would look
        // like a sent one.
        EXPECT_EQ(archiveCount(*db, mailbox), c.status == 0 ? 1 : 0);
        EXPECT_EQ(QFile::exists(package), c.packageKept);
    }
    // The web service is not configured: nothing is sent, and that is all it says.
    writeSettings(home.path(), {}, UniqueAddress(u"eur1"_s), imfx);
    // The mail settings are good again, so a failure here comes from the web service and not from
    // SMTP.
    const CtlResult web = plemoctl(home.path(), {u"send"_s, QString::number(corId), u"--web"_s});
    EXPECT_EQ(web.status, 1);
    EXPECT_TRUE(web.err.contains(u"Попередження\nВеб-сервіс митниці не налаштовано, не задано: "_s))
        << qPrintable(web.err);
    // These two texts would mean that a server had been asked and had answered, which cannot be so
    // without an endpoint.
    EXPECT_FALSE(web.err.contains(u"стороні сервера"_s)) << qPrintable(web.err);
    EXPECT_FALSE(web.err.contains(u"відхилено"_s)) << qPrintable(web.err);
    // The package kept by the failed sendings is still in place after this refusal.
    EXPECT_TRUE(QFile::exists(package));
    // Without a certificate key the command is incomplete, which gives status 2 rather than the 1
    // of a failed sending.
    EXPECT_EQ(plemoctl(home.path(), {u"send"_s}).status, 2);
}
