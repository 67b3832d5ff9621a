/*
 * Sends mail through SendSmtp and SendReceiptNotice to a test sink and reads back what arrived. A
 * test starts from the settings of SinkJob or SinkMailParams, changes the fields it is about,
 * sends, and compares the result with the messages the sink holds for that recipient. Recipients
 * are unique, so a count of messages belongs to one sending. The language is set first in each
 * test, because titles and texts are compared word for word.
 */
#include "base/codepage1251.h"
#include "base/langtext.h"
#include "mail/receiptnotice.h"
#include "mail/smtpsender.h"
#include "mailsink.h"
#include "settings/mailparams.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns the full path. The file is closed when the QFile goes out of scope, so its bytes are on
// disk before the path is used.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// Every byte value, so that no transfer encoding can hide a changed byte.
QByteArray allBytes()
{
    // Three rounds give 768 bytes, among them zero, CR and LF, which a text conversion would
    // alter.
    QByteArray bytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    return bytes;
}

} // namespace

TEST(SendSmtp, DeliversFilesOverStartTlsAndImplicitTls)
{
    SetCurrentLanguage(LangUkrainian);
    QTemporaryDir dir;
    const QByteArray package = "PK\x03\x04" + allBytes();
    // The last 300 bytes start at value 212, so the two attachments differ and could not be
    // swapped unnoticed.
    const QByteArray signature = allBytes().right(300);
    const QStringList files = {writeFile(dir, u"20240131_15.imfx"_s, package),
                               writeFile(dir, u"doclist.p7s"_s, signature)};
    struct Case
    {
        const char* name;
        int port;
    };
    // The same message goes out both ways. Only the port differs, and the sink reports which one
    // it was received on.
    for (const Case c : {Case{"STARTTLS", SinkStartTlsPort}, Case{"implicit TLS", SinkTlsPort}}) {
        SCOPED_TRACE(c.name);
        TSmtpJob job = SinkJob(c.port, true);
        // The leading space and the SMTP: prefix must be removed before sending. Together they are
        // six characters, which is why mid(6) below gives the bare address.
        job.recipient = u" SMTP:"_s + UniqueAddress(u"eur1"_s);
        // Long enough to be folded over several header lines, with signs outside ASCII that
        // windows-1251 can still hold. It must come back whole after decoding.
        job.subject = u"20240131_15.imfx — сертифікат «EUR.1» № 15, довга тема для згортання"_s;
        job.body = u"Супровідний лист: ґ, є, ї, Ў"_s;
        job.user = RequiredEnv("PLEMO_TEST_SMTP_USER");
        job.files = files;
        const TSmtpResult result = SendSmtp(job);
        ASSERT_TRUE(result.sent) << qPrintable(result.error);
        EXPECT_EQ(result.port, c.port);

        const QString recipient = job.recipient.mid(6);
        const QList<SinkMessage> got = SinkMessagesTo(recipient);
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].meta.value(u"helo"_s).toString(), u"plemo-test-host"_s);
        EXPECT_EQ(got[0].meta.value(u"mail_from"_s).toString(), u"exporter@plemo.test"_s);
        EXPECT_EQ(got[0].meta.value(u"login"_s).toString(), job.user);
        EXPECT_EQ(got[0].meta.value(u"mechanism"_s).toString(), u"LOGIN"_s);
        EXPECT_EQ(got[0].meta.value(u"port"_s).toInt(), c.port);

        const ParsedMail mail = ParseMail(got[0].raw);
        ASSERT_TRUE(mail.ok);
        EXPECT_EQ(mail.subject, job.subject);
        // The decoded subject would look the same in any charset, so the encoding is checked in
        // the raw header.
        EXPECT_TRUE(mail.headers.contains("Subject: =?windows-1251?B?")) << mail.headers.data();
        // The login name serves as the display name beside the sender's address.
        EXPECT_EQ(mail.fromName, job.user);
        EXPECT_EQ(mail.fromAddress, u"exporter@plemo.test"_s);
        EXPECT_EQ(mail.to, recipient);
        // The body comes first and the files follow in the order of job.files.
        ASSERT_EQ(mail.parts.size(), 3);
        EXPECT_EQ(mail.parts[0].contentType, u"text/plain"_s);
        EXPECT_EQ(mail.parts[0].charset, u"windows-1251"_s);
        EXPECT_EQ(mail.parts[0].bytes, ToCp1251(job.body));
        EXPECT_EQ(mail.parts[1].fileName, u"20240131_15.imfx"_s);
        EXPECT_EQ(mail.parts[1].bytes, package);
        EXPECT_EQ(mail.parts[2].fileName, u"doclist.p7s"_s);
        EXPECT_EQ(mail.parts[2].contentType, u"application/octet-stream"_s);
        EXPECT_EQ(mail.parts[2].bytes, signature);

        EXPECT_EQ(result.title, u"Електронні повідомлення"_s);
        // The text lists file names without their folder, one per line, and the recipient without
        // the prefix.
        EXPECT_EQ(result.text, u"Повідомлення з приєднаними файлами :\n20240131_15.imfx\n"
                               u"doclist.p7s\nвідправлено отримувачу : "_s +
                                   recipient);
    }
}

// One job is sent twice, first without a user and then with one, so the login is what separates
// the refusal from the success.
TEST(SendSmtp, TestMessageGoesToTheSenderWithHostAndPort)
{
    SetCurrentLanguage(LangRussian);
    TSmtpJob job = SinkJob(SinkTlsPort, true);
    // With this set the message goes to senderAddress, so that is where the sink is asked for it.
    job.testOnly = true;
    job.senderAddress = UniqueAddress(u"self"_s);
    job.user.clear(); // the display name falls back to the address; no login
    TSmtpResult refused = SendSmtp(job);
    EXPECT_FALSE(refused.sent) << "the TLS port asks for a login";
    EXPECT_EQ(refused.title, u"Тест подключения к серверу 127.0.0.1"_s);
    EXPECT_TRUE(refused.text.startsWith(u"Ошибка соединения с сервером\r\n"_s))
        << qPrintable(refused.text);

    job.user = RequiredEnv("PLEMO_TEST_SMTP_USER");
    const TSmtpResult result = SendSmtp(job);
    ASSERT_TRUE(result.sent) << qPrintable(result.error);
    EXPECT_EQ(result.text, u"Указанные параметры соединения можно сохранить."_s);
    const QList<SinkMessage> got = SinkMessagesTo(job.senderAddress);
    ASSERT_EQ(got.size(), 1);
    const ParsedMail mail = ParseMail(got[0].raw);
    EXPECT_EQ(mail.subject, u"тест PLEMO"_s);
    ASSERT_EQ(mail.parts.size(), 1);
    EXPECT_EQ(mail.parts[0].charset, u"windows-1251"_s);
    // Server and port are written into the body, so the reader can see which settings were tested.
    EXPECT_EQ(FromCp1251(mail.parts[0].bytes),
              u"тест PLEMO SMTP-сервер 127.0.0.1 Порт %1"_s.arg(SinkTlsPort));
    SetCurrentLanguage(LangUkrainian);
}

// Each refusal must report the port really used, leave the sink empty and tell the user where the
// attachment still lies.
TEST(SendSmtp, RefusalsSayWhyAndKeepTheFile)
{
    SetCurrentLanguage(LangUkrainian);
    QTemporaryDir dir;
    const QString file = writeFile(dir, u"20240131_15.imfx"_s, "PK package");
    struct Case
    {
        const char* name;
        int port;
        bool useSsl;
        QString password; // empty: the right one
        QString expectedError;
        int expectedPort;
    };
    // The first case meets a certificate the client does not trust, and the second a login the
    // server rejects. The third asks for SSL on port 25, which must be redirected to the implicit
    // TLS port.
    const Case cases[] = {
        {"untrusted certificate",
         SinkRoguePort,
         true,
         {},
         u"Сертифікат сервера 127.0.0.1"_s,
         SinkRoguePort},
        {"wrong password", SinkTlsPort, true, u"wrong"_s, u"Сервер 127.0.0.1 відхилив"_s,
         SinkTlsPort},
        // Nobody listens on 465 here: what matters is where the attempt went.
        {"SSL on port 25", 25, true, {}, u""_s, 465},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSmtpJob job = SinkJob(c.port, c.useSsl);
        // Makes the sink's own port count as the implicit TLS port, so those two cases are not
        // redirected; port 25 goes to 465.
        job.implicitTlsPort = c.port == 25 ? 465 : c.port;
        if (!c.password.isEmpty())
            job.password = c.password;
        job.recipient = UniqueAddress(u"eur1"_s);
        job.subject = u"20240131_15.imfx"_s;
        job.files = {file};
        const TSmtpResult result = SendSmtp(job);
        EXPECT_FALSE(result.sent);
        EXPECT_EQ(result.port, c.expectedPort);
        EXPECT_TRUE(result.error.contains(c.expectedError)) << qPrintable(result.error);
        EXPECT_FALSE(result.error.contains(job.password)) << "no password in messages";
        EXPECT_TRUE(SinkMessagesTo(job.recipient).isEmpty());
        // The text is put together from the error, the recipient, the bare file name and the
        // folder of that file.
        EXPECT_EQ(result.text, u"Виникла помилка\n"_s + result.error +
                                   u"\nпри відправленні повідомлення\n електронною поштою "
                                   u"отримувачу : "_s +
                                   job.recipient +
                                   u"\nПриєднаний файл\n20240131_15.imfx\nзбережено у теку:\n"_s +
                                   dir.path());
        EXPECT_TRUE(QFile::exists(file));
    }
}

// Values that would break out of their place in the SMTP dialogue or the headers must stop the
// sending, with an error that names the field.
TEST(SendSmtp, ControlCharactersSendNothing)
{
    SetCurrentLanguage(LangUkrainian);
    const QString recipient = UniqueAddress(u"eur1"_s);
    const QString other = UniqueAddress(u"other"_s);
    struct Case
    {
        const char* field;
        // A pointer to member lets one loop put the bad value into whichever field the case is
        // about.
        QString TSmtpJob::*member;
        QString value;
    };
    // A line break in the subject would begin a new header, and one in an address would begin a
    // new RCPT TO command for the second recipient. The _s literal keeps the zero character in the
    // user name, as its length is taken from the literal. The server name holds a slash and no
    // control character, yet is refused too.
    const Case cases[] = {
        {"Тема", &TSmtpJob::subject, u"package\r\nBcc: someone@else.test"_s},
        {"Тема", &TSmtpJob::subject, u"package\nX-Injected: 1"_s},
        {"Отримувач", &TSmtpJob::recipient, recipient + u">\r\nRCPT TO:<"_s + other},
        {"Відправник", &TSmtpJob::senderAddress, u"a@b.cd>\r\nRCPT TO:<"_s + other},
        {"Користувач", &TSmtpJob::user, u"user\u0000name"_s},
        {"Сервер", &TSmtpJob::server, u"127.0.0.1/evil"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TSmtpJob job = SinkJob(SinkTlsPort, true);
        job.recipient = recipient;
        job.subject = u"package"_s;
        // Comes after the valid recipient and subject, so that the bad value is the one that
        // stays.
        job.*c.member = c.value;
        const TSmtpResult result = SendSmtp(job);
        EXPECT_FALSE(result.sent);
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.field))) << qPrintable(result.error);
    }
    // Checked once after the loop, for the real recipient and for the one the bad values tried to
    // add.
    EXPECT_TRUE(SinkMessagesTo(recipient).isEmpty());
    EXPECT_TRUE(SinkMessagesTo(other).isEmpty());
}

// The address is passed with a lower-case smtp: prefix, which has to be removed here as well.
TEST(SendReceiptNotice, SendsTheBodyUnderTheNoticeSubject)
{
    SetCurrentLanguage(LangUkrainian);
    TMailParams params = SinkMailParams(u"broker@plemo.test"_s);
    const QString recipient = UniqueAddress(u"noreply"_s);
    SendReceiptNotice(params, u"Отримано: 20240131_15.imfx"_s, u"smtp:"_s + recipient);
    const QList<SinkMessage> got = SinkMessagesTo(recipient);
    ASSERT_EQ(got.size(), 1);
    const ParsedMail mail = ParseMail(got[0].raw);
    EXPECT_EQ(mail.subject, u"Повідомлення про отримання"_s);
    ASSERT_EQ(mail.parts.size(), 1);
    EXPECT_EQ(FromCp1251(mail.parts[0].bytes), u"Отримано: 20240131_15.imfx"_s);

    params.SmtpPassword = u"wrong"_s; // errors are swallowed
    SendReceiptNotice(params, u"x"_s, recipient);
    // The count is still one: the failed second notice returned without raising an error and
    // delivered nothing.
    EXPECT_EQ(SinkMessagesTo(recipient).size(), 1);
}
