/*
 * Prepares mail jobs for the test SMTP server and reads back what it took. SinkJob and
 * SinkMailParams describe the same server and account in two forms, both filled from the
 * environment. A test sends to an address from UniqueAddress, finds its messages on disk with
 * SinkMessagesTo, and passes the raw bytes to ParseMail, which takes them apart with GMime.
 */
#include "mailsink.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <gmime/gmime.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

QString RequiredEnv(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    // ADD_FAILURE marks the test as failed but does not leave it, so callers go on with an empty
    // string.
    if (value.isEmpty())
        ADD_FAILURE() << name << " is not set: start the test SMTP server (scripts/test, "
                      << "scripts/services/smtpsink.sh)";
    return value;
}

TSmtpJob SinkJob(int port, bool useSsl)
{
    TSmtpJob job;
    job.server = u"127.0.0.1"_s;
    job.port = port;
    job.useSsl = useSsl;
    // For the STARTTLS port this is 465, which differs from the job's port; for another port, such
    // as 24465, the two are equal.
    job.implicitTlsPort = port == SinkStartTlsPort ? 465 : port;
    job.user = RequiredEnv("PLEMO_TEST_SMTP_USER");
    job.password = RequiredEnv("PLEMO_TEST_SMTP_PASSWORD");
    job.caFile = RequiredEnv("PLEMO_TEST_CA_DIR") + u"/ca.pem"_s;
    job.senderAddress = u"exporter@plemo.test"_s;
    job.greetingName = u"plemo-test-host"_s;
    return job;
}

TMailParams SinkMailParams(const QString& senderAddress)
{
    const TSmtpJob sink = SinkJob(SinkStartTlsPort, true);
    TMailParams params;
    params.SmtpServer = sink.server;
    params.SmtpPort = QString::number(SinkStartTlsPort);
    params.SmtpSSL = true;
    params.SmtpUser = sink.user;
    params.SmtpPassword = sink.password;
    params.SmtpMailAddr = senderAddress;
    params.TlsCaFile = sink.caFile;
    return params;
}

QString UniqueAddress(const QString& prefix)
{
    // A random 64-bit number in hex makes a clash with an address from another test or an earlier
    // run very unlikely.
    return prefix + u'-' + QString::number(QRandomGenerator::global()->generate64(), 16) +
           u"@plemo.test"_s;
}

QList<SinkMessage> SinkMessagesTo(const QString& recipient)
{
    QList<SinkMessage> found;
    const QDir folder(RequiredEnv("PLEMO_TEST_SMTP_DIR"));
    // Sorting by name fixes the order of the result, whatever order the file system gives.
    for (const QString& name : folder.entryList({u"*.json"_s}, QDir::Files, QDir::Name)) {
        QFile meta(folder.filePath(name));
        if (!meta.open(QIODevice::ReadOnly))
            continue;
        // Contents that are not valid JSON give an empty object, which has no recipients, so the
        // file is skipped by the next check.
        const QJsonObject object = QJsonDocument::fromJson(meta.readAll()).object();
        if (!object.value(u"rcpt_tos"_s).toArray().contains(recipient))
            continue;
        // The message lies beside its description: dropping the five characters of ".json" turns
        // 0001.json into 0001.eml. If it does not open, the test fails, yet the entry is still
        // added with empty bytes.
        QFile eml(folder.filePath(name.chopped(5) + u".eml"_s));
        EXPECT_TRUE(eml.open(QIODevice::ReadOnly)) << qPrintable(eml.fileName());
        found << SinkMessage{object, eml.readAll()};
    }
    return found;
}

namespace {

// Takes over a string that GMime allocated for the caller: copies it, then frees it. It must not
// be used on strings that GMime still owns, such as a part's file name.
QString takeText(char* text)
{
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

void collectPart(GMimeObject*, GMimeObject* object, gpointer data)
{
    // GMime also calls this for multipart containers, which have no content of their own; their
    // children arrive in later calls.
    if (!GMIME_IS_PART(object))
        return;
    GMimePart* part = GMIME_PART(object);
    MailPart out;
    out.fileName = QString::fromUtf8(g_mime_part_get_filename(part));
    out.contentType =
        takeText(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object)));
    out.charset = QString::fromUtf8(g_mime_object_get_content_type_parameter(object, "charset"));
    GMimeStream* stream = g_mime_stream_mem_new();
    // Writing the content through its wrapper undoes base64 or quoted-printable, so the bytes can
    // be compared with the original attachment.
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(part), stream);
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    // A deep copy, because the byte array belongs to the stream released on the next line.
    out.bytes = QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
    g_object_unref(stream);
    static_cast<ParsedMail*>(data)->parts << out;
}

} // namespace

ParsedMail ParseMail(const QByteArray& raw)
{
    // A static initialiser runs once per process, so GMime is set up on the first call and not
    // again.
    static const bool init = [] {
        g_mime_init();
        return true;
    }();
    Q_UNUSED(init);
    ParsedMail mail;
    mail.headers = raw.left(raw.indexOf("\r\n\r\n"));
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    if (!message)
        return mail;
    mail.ok = true;
    mail.subject = QString::fromUtf8(g_mime_message_get_subject(message));
    InternetAddressList* from = g_mime_message_get_from(message);
    if (internet_address_list_length(from) > 0) {
        InternetAddress* address = internet_address_list_get_address(from, 0);
        mail.fromName = QString::fromUtf8(internet_address_get_name(address));
        // An address group has a name but no mailbox, so fromAddress stays empty for it.
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            mail.fromAddress = QString::fromUtf8(
                internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    }
    // FALSE asks for readable text instead of the encoded form used in headers.
    mail.to =
        takeText(internet_address_list_to_string(g_mime_message_get_to(message), nullptr, FALSE));
    g_mime_message_foreach(message, collectPart, &mail);
    // The subject and names were borrowed from the message, so it is released after they have been
    // copied.
    g_object_unref(message);
    return mail;
}
