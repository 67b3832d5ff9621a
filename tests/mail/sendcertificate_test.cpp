/*
 * Sends a stored certificate through SendCertificate, by mail or by the web service, and compares
 * what arrives at the other end with what remains in the package folder, in params and in the
 * mail_files table. The fixture sets up signing with a test authority and points the IMFX folder
 * at dir; send() builds the request, and the tests judge the returned outcome. Mail deliveries are
 * looked up by an address generated for that one sending, so other messages in the sink do not
 * count. The parameterized tests run once per database engine, while DialogRule needs neither a
 * database nor the fixture.
 */
#include "base/langtext.h"
#include "mail/sendcertificate.h"
#include "mailsink.h"
#include "packages/imfximagedocuments.h"
#include "packages/imfxzip.h"
#include "packages/packagefixture.h"
#include "settings/commonsettings.h"
#include "settings/mailparams.h"
#include "signing/signingoperations.h"
#include "signing/testca.h"
#include "storage/dbtable.h"
#include "support/envguard.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct ArchiveRow
{
    int dir;
    qint64 corId;
    QString fileName;
    QString description;
    int sentBy;
    QByteArray attach;
};

// Reads the whole table without filtering by certificate, so an unexpected extra record also fails
// the size checks in the tests.
QList<ArchiveRow> archive(TDbDatabase& db)
{
    QList<ArchiveRow> rows;
    TDbTable table(&db);
    EXPECT_TRUE(table.open(u"mail_files"_s, u"dir;filetime"_s, true))
        << qPrintable(table.lastError());
    for (table.first(); !table.eof(); table.next())
        rows << ArchiveRow{
            table.field(u"dir").toInt(),         table.field(u"cor_id").toLongLong(),
            table.field(u"filename").toString(), table.field(u"description").toString(),
            table.field(u"sentby").toInt(),      table.field(u"attach").toByteArray()};
    return rows;
}

// Gives an empty array when the package does not open, the entry is absent or it cannot be read. A
// test for a non-empty result therefore covers all three at once.
QByteArray entry(const QByteArray& package, const QString& name)
{
    TZipReader zip;
    if (!zip.open(package))
        return {};
    const int index = zip.find(name);
    return index < 0 ? QByteArray() : zip.read(index).value_or(QByteArray());
}

} // namespace

// Member order matters here: ca must exist before eucustom takes its settings file, and the
// variable must be set before signing is built from EUCustomFolder(). Destruction runs the other
// way round, so signing goes before the variable is restored and ca goes last.
class SendCertificateTest : public PackageTest
{
protected:
    void SetUp() override
    {
        PackageTest::SetUp();
        ASSERT_TRUE(ca.ok()) << qPrintable(ca.error());
        SetCurrentLanguage(LangUkrainian);
        // Packages are written to the test's own folder; TearDown clears this process-wide setting
        // so that later tests do not inherit the path.
        SetImfxFilesDir(dir.path());
        params = SinkMailParams(u"settings@plemo.test"_s);
        // The signer calls back into the fixture's signing member, so it must not outlive the
        // fixture. A test may replace it before calling send().
        signer = [this](const QStringList& files, const QString& ext, QString* error) {
            return signing.SignFiles(files, ext, error);
        };
    }
    void TearDown() override { SetImfxFilesDir(QString()); }

    // Sends with the fixture's current params and signer, so a test changes those first and then
    // calls this. The mailbox is the only one in the context's list. The tests read params again
    // afterwards, because a sending records its choices there.
    TSendOutcome send(qint64 corId, const QString& mailbox, bool useWeb = false)
    {
        TSendContext context{db(), params, documents, signer, {mailbox}};
        TSendRequest request;
        request.corId = corId;
        request.senderAddress = u"typed@plemo.test"_s;
        request.duaneCode = u"UA100000"_s;
        request.addDuaneCode = u"UA100020"_s;
        request.useWeb = useWeb;
        return SendCertificate(context, request);
    }

    TestCa ca;
    EnvGuard eucustom{"EUCUSTOM_SETTINGS", ca.settingsFile().toLocal8Bit()};
    TSigningOperations signing{EUCustomFolder()};
    TSignFiles signer;
    TMailParams params;
    TImfxImageDocuments documents;
};

// Covers the mail route from end to end: the outcome text, the stored settings, the message in the
// sink, the package inside it and the archive record.
TEST_P(SendCertificateTest, MailsTheSignedPackageWithItsEnvelopeAndArchivesIt)
{
    const qint64 corId = storeCertificate();
    // The mailbox account's address, when it is one, names the sender in the envelope.
    const std::pair<QString, QString> senders[] = {
        {u"replies@plemo.test"_s, u"replies@plemo.test"_s},
        {u"replies"_s, u"typed@plemo.test"_s},
    };
    for (const auto& [pop3User, envelopeSender] : senders) {
        SCOPED_TRACE(pop3User.toStdString());
        params.POP3User = pop3User;
        // Two sendings within one two-second step are one archive record: start empty.
        ASSERT_TRUE(db().exec(u"DELETE FROM mail_files"_s)) << qPrintable(db().lastError());
        // A new address for each pass lets the exact count of one message below hold even though
        // the sink has already taken the previous pass's mail.
        const QString mailbox = UniqueAddress(u"eur1"_s);
        const TSendOutcome outcome = send(corId, mailbox);
        ASSERT_TRUE(outcome.delivered) << qPrintable(outcome.text);
        EXPECT_EQ(outcome.icon, TSendOutcome::Information);
        const QString name = ProposedPackageName(corId);
        EXPECT_TRUE(outcome.text.endsWith(u"відправлено отримувачу : "_s + mailbox))
            << qPrintable(outcome.text);
        EXPECT_TRUE(outcome.packagePath.isEmpty());
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << "removed once sent";
        // The two codes and the transport come from the request and are remembered in params,
        // while the typed sender address is used for this sending only.
        EXPECT_EQ(params.DuaneCode, u"UA100000"_s);
        EXPECT_EQ(params.AddDuaneCode, u"UA100020"_s);
        EXPECT_FALSE(params.UseSoap);
        EXPECT_EQ(params.SmtpMailAddr, u"settings@plemo.test"_s)
            << "the typed sender is not stored";

        const QList<SinkMessage> got = SinkMessagesTo(mailbox);
        ASSERT_EQ(got.size(), 1);
        // The SMTP sender is the address from the settings in both passes. It is independent of
        // the envelope's Sender, which changes with POP3User.
        EXPECT_EQ(got[0].meta.value(u"mail_from"_s).toString(), u"settings@plemo.test"_s);
        const ParsedMail mail = ParseMail(got[0].raw);
        EXPECT_EQ(mail.subject, name);
        // This must stop the test on failure, since the next lines index the first part.
        ASSERT_EQ(mail.parts.size(), 1);
        EXPECT_EQ(mail.parts[0].fileName, name);
        const QByteArray package = mail.parts[0].bytes;

        const QByteArray envelope = entry(package, u"envelope.xml"_s);
        EXPECT_TRUE(envelope.contains("<Sender>" + envelopeSender.toUtf8() + "</Sender>"))
            << envelope.data();
        EXPECT_TRUE(envelope.contains("<Receiver>UA100020</Receiver>"));
        // The message id ends in the certificate id, padded with zeros to at least six digits: id
        // 42 gives "-000042". A longer id is not cut.
        EXPECT_TRUE(envelope.contains(QString::asprintf("-%06lld</MessageId>", corId).toUtf8()));
        EXPECT_FALSE(entry(package, u"doclist.p7s"_s).isEmpty()) << "signed";

        const QList<ArchiveRow> rows = archive(db());
        ASSERT_EQ(rows.size(), 1);
        const ArchiveRow& row = rows.first();
        EXPECT_EQ(row.dir, 0);
        EXPECT_EQ(row.corId, corId);
        EXPECT_EQ(row.fileName, name);
        EXPECT_EQ(row.description, mailbox);
        // Mail is recorded as 1; the web service test expects 2 for its route.
        EXPECT_EQ(row.sentBy, 1);
        // The archive keeps the very bytes that were attached to the message, not a package built
        // a second time.
        EXPECT_EQ(row.attach, package);
    }
}

// After a failure the package must still be on disk under the reported path, and neither a message
// nor an archive record may exist.
TEST_P(SendCertificateTest, AFailedSendingKeepsThePackageAndSaysWhere)
{
    const qint64 corId = storeCertificate();
    struct Case
    {
        const char* name;
        QString password;
        bool useWeb;
        QString says;
    };
    // The expected text is the end of the message, because the beginning depends on the kind of
    // failure. The mail case must end with the folder that holds the package.
    const Case cases[] = {
        {"mail server refuses the login", u"wrong"_s, false, u"збережено у теку:\n"_s + dir.path()},
        // The built-in configuration holds placeholders only: nothing is sent.
        {"web service not configured", QString(), true, u"(plemoctl setting set)"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty password means "leave it as it is". params is not reset between cases, so the
        // second one still carries "wrong" from the first.
        if (!c.password.isEmpty())
            params.SmtpPassword = c.password;
        const QString mailbox = UniqueAddress(u"eur1"_s);
        const TSendOutcome outcome = send(corId, mailbox, c.useWeb);
        EXPECT_FALSE(outcome.delivered);
        EXPECT_NE(outcome.icon, TSendOutcome::Information);
        EXPECT_TRUE(outcome.text.endsWith(c.says)) << qPrintable(outcome.text);
        if (c.useWeb) {
            EXPECT_TRUE(outcome.text.startsWith(u"Веб-сервіс митниці не налаштовано"_s))
                << qPrintable(outcome.text);
            // A service that was never configured must not be reported as a failure on the
            // server's side.
            EXPECT_FALSE(outcome.text.contains(u"стороні сервера"_s)) << qPrintable(outcome.text);
        }
        EXPECT_EQ(outcome.packagePath, dir.filePath(ProposedPackageName(corId)));
        QFile package(outcome.packagePath);
        ASSERT_TRUE(package.open(QIODevice::ReadOnly));
        // The kept file has to be a readable package with its envelope, not just a file that
        // exists.
        EXPECT_FALSE(entry(package.readAll(), u"envelope.xml"_s).isEmpty());
        EXPECT_TRUE(SinkMessagesTo(mailbox).isEmpty());
        EXPECT_TRUE(archive(db()).isEmpty());
        // The chosen transport is remembered even though the sending failed.
        EXPECT_EQ(params.UseSoap, c.useWeb);
    }
}

// Through the web option the service receives the signed package with its envelope, and its
// own key opens it to the same bytes that stay in the IMFX folder.
TEST_P(SendCertificateTest, TheWebServiceReceivesThePackageByteForByte)
{
    const QString config = qEnvironmentVariable("PLEMO_SOAP_CONFIG");
    const QString received = qEnvironmentVariable("PLEMO_SOAP_OUT");
    ASSERT_FALSE(config.isEmpty() || received.isEmpty())
        << "the SOAP peer is not running: PLEMO_SOAP_CONFIG, PLEMO_SOAP_OUT";
    // The web service settings live in the shared MailParams() object, not in the fixture's
    // params. They are put back right after the sending and before the first check of its outcome,
    // so a failing assertion cannot leave them changed for other tests.
    const TMailParams kept = MailParams();
    MailParams().WebServiceConfig = config;
    MailParams().TlsCaFile = qEnvironmentVariable("PLEMO_TEST_CA_DIR") + u"/ca.pem"_s;
    const qint64 corId = storeCertificate();
    const TSendOutcome outcome = send(corId, UniqueAddress(u"eur1"_s), true);
    MailParams() = kept;
    ASSERT_TRUE(outcome.delivered) << qPrintable(outcome.text);
    EXPECT_EQ(outcome.icon, TSendOutcome::Information);

    const QString name = ProposedPackageName(corId);
    QFile sent(dir.filePath(name));
    // The peer stores what it decrypted under the package's own name, so the same name finds both
    // copies.
    QFile decrypted(received + u'/' + name);
    // Unlike the mail route, which removes the file once it is sent, the web route leaves it in
    // the folder.
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly)) << "the package stays in its folder";
    ASSERT_TRUE(decrypted.open(QIODevice::ReadOnly)) << qPrintable(decrypted.fileName());
    const QByteArray package = sent.readAll();
    EXPECT_EQ(decrypted.readAll(), package);
    EXPECT_FALSE(entry(package, u"envelope.xml"_s).isEmpty());
    const QList<ArchiveRow> rows = archive(db());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].sentBy, 2);
    EXPECT_EQ(rows[0].corId, corId);
    EXPECT_EQ(rows[0].attach, package);
}

// Two refusals in one test: first no signer at all, then a working signer with a malformed
// mailbox. The archive check at the end covers both.
TEST_P(SendCertificateTest, NothingLeavesUnsignedOrForABadMailbox)
{
    const qint64 corId = storeCertificate();
    signer = nullptr;
    TSendOutcome outcome = send(corId, UniqueAddress(u"eur1"_s));
    EXPECT_FALSE(outcome.delivered);
    // Without a signer not even an unsigned package may be left in the folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(ProposedPackageName(corId))));

    // The signer is restored so that the mailbox is the only thing wrong with the second sending.
    signer = [this](const QStringList& files, const QString& ext, QString* error) {
        return signing.SignFiles(files, ext, error);
    };
    outcome = send(corId, u"not an address"_s);
    EXPECT_FALSE(outcome.delivered);
    EXPECT_TRUE(outcome.text.contains(u"not an address"_s)) << qPrintable(outcome.text);
    EXPECT_TRUE(archive(db()).isEmpty());
}

// By mail, both the sender and the additional code must be filled in; by web, an empty sender is
// accepted. Only emptiness counts for the code, so "UA10" passes although it is shorter than
// "UA100020".
TEST(SendRequest, DialogRule)
{
    struct Case
    {
        QString sender;
        QString addCode;
        bool web;
        bool complete;
    };
    const Case cases[] = {
        {u"a@b.cd"_s, u"UA100020"_s, false, true},
        {u""_s, u"UA100020"_s, true, true}, // web needs no sender
        {u""_s, u"UA100020"_s, false, false},
        {u"a@b.cd"_s, u"UA10"_s, false, true}, // short codes are marked, yet accepted
        {u"a@b.cd"_s, u""_s, false, false},
    };
    for (const Case& c : cases) {
        TSendRequest request;
        request.senderAddress = c.sender;
        request.addDuaneCode = c.addCode;
        request.useWeb = c.web;
        EXPECT_EQ(IsSendRequestComplete(request), c.complete) << qPrintable(c.sender + c.addCode);
    }
}

// The engine's name becomes the test name's suffix, so it must be unique and consist of characters
// that GoogleTest allows there: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, SendCertificateTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });
