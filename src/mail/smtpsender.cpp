#include "smtpsender.h"

#include "base/codepage1251.h"
#include "base/langtext.h"
#include "mailaddress.h"
#include "settings/mailparams.h"
#include "smtpmessage.h"

#include <QFileInfo>
#include <QHostInfo>

#include <curl/curl.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Covers the ASCII controls, DEL, the range 0x80 to 0x9f and the Unicode line and paragraph
// separators. Addresses go into headers and SMTP commands unencoded, where a line break would
// start a new line of its own.
bool hasControlCharacter(QStringView text)
{
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0) || code == 0x2028 ||
            code == 0x2029)
            return true;
    }
    return false;
}

// The server name goes into the URL: a host name or an address, nothing that ends it early.
bool isServerName(QStringView server)
{
    if (server.trimmed().isEmpty() || hasControlCharacter(server))
        return false;
    for (const QChar c : server) {
        // "/", "?" and "#" would end the host part of the URL, and "@" would turn what precedes it
        // into a login. A colon passes because IPv6 addresses contain it.
        if (c.isSpace() || QStringView(u"/?#@\\").contains(c))
            return false;
    }
    return true;
}

// The first field with a line break or another control character, named for the user.
QString refusedField(const TSmtpJob& job)
{
    // The order decides which field is reported when several are bad. The pairs point into job,
    // which outlives them, and the names hold both languages until one is picked.
    const QList<std::pair<QString, const QString*>> fields = {
        {u"Тема|Тема"_s, &job.subject},
        {u"Получатель|Отримувач"_s, &job.recipient},
        {u"Отправитель|Відправник"_s, &job.senderAddress},
        {u"Пользователь|Користувач"_s, &job.user},
    };
    for (const auto& [name, value] : fields) {
        if (hasControlCharacter(*value))
            return PickLangText(name);
    }
    if (!isServerName(job.server))
        return PickLangText(u"Сервер|Сервер");
    return {};
}

bool logsIn(const TSmtpJob& job)
{
    return (job.useSsl || job.authenticate) && !job.user.isEmpty();
}

QString refusalText(const QString& field)
{
    return PickLangText(u"Недопустимые символы в поле \"%1\". Сообщение не отправлено.|"
                        u"Неприпустимі символи в полі \"%1\". Повідомлення не відправлено.")
        .arg(field);
}

struct CurlDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// position counts the bytes already handed over and stays between 0 and data.size().
struct Upload
{
    QByteArray data;
    qsizetype position = 0;
};

// libcurl calls this repeatedly for the next piece. With room for 16384 bytes, 40000 bytes go out
// as 16384, 16384 and 7232; a further call returns 0, which marks the end.
size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype chunk = qMin(room, upload->data.size() - upload->position);
    memcpy(buffer, upload->data.constData() + upload->position, size_t(chunk));
    upload->position += chunk;
    return size_t(chunk);
}

QString curlErrorText(CURLcode code, const char* detail, const QString& server)
{
    // libcurl's detailed text is preferred; the general text for the code serves when the buffer
    // was left empty.
    const QString reason =
        QString::fromLocal8Bit(detail[0] ? detail : curl_easy_strerror(code)).trimmed();
    // A failed certificate check and a refused login get their own wording with the server's name,
    // since the user can act on them; other errors show the reason alone.
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
        return PickLangText(u"Сертификат сервера %1 не прошел проверку: %2|"
                            u"Сертифікат сервера %1 не пройшов перевірку: %2")
            .arg(server, reason);
    case CURLE_LOGIN_DENIED:
        return PickLangText(u"Сервер %1 отклонил имя пользователя или пароль: %2|"
                            u"Сервер %1 відхилив ім'я користувача або пароль: %2")
            .arg(server, reason);
    default:
        return reason;
    }
}

// An IPv6 address needs brackets so that its colons are not read as the start of the port: "::1"
// becomes "[::1]". Names and addresses already in brackets stay as they are.
QString hostForUrl(const QString& server)
{
    const QString host = server.trimmed();
    return host.contains(u':') && !host.startsWith(u'[') ? u'[' + host + u']' : host;
}

// Connects, sends, disconnects; the error text, empty when the server took the message.
QString transmit(const TSmtpJob& job, int port, const QString& recipient, const QByteArray& data)
{
    const bool implicitTls = job.useSsl && port == job.implicitTlsPort;
    const QString greeting =
        job.greetingName.isEmpty() ? GreetingName(QHostInfo::localHostName()) : job.greetingName;
    const QByteArray url = ((implicitTls ? u"smtps://"_s : u"smtp://"_s) + hostForUrl(job.server) +
                            u':' + QString::number(port) + u'/' + greeting)
                               .toUtf8();
    const QByteArray from = '<' + job.senderAddress.toUtf8() + '>';
    std::unique_ptr<curl_slist, SlistDeleter> recipients(
        curl_slist_append(nullptr, ('<' + recipient.toUtf8() + '>').constData()));
    const QByteArray user = job.user.toUtf8();
    const QByteArray password = job.password.toUtf8();
    const QByteArray caFile = job.caFile.toLocal8Bit();
    Upload upload{data};
    TNetWatch watch(job.limits);
    char detail[CURL_ERROR_SIZE] = {};
    // Made after everything it points to, so that it is cleaned up (saying QUIT) first.
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    std::unique_ptr<CURL, CurlDeleter> curl(init == CURLE_OK ? curl_easy_init() : nullptr);
    if (!curl)
        return u"libcurl: "_s + QString::fromLatin1(curl_easy_strerror(init));

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    watch.attach(c);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    if (job.useSsl && !implicitTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if ((job.useSsl || job.authenticate) && !user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        if (job.useSsl)
            curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK)
        return {};
    const QString limit = watch.reason(code, job.server);
    return limit.isEmpty() ? curlErrorText(code, detail, job.server) : limit;
}

QString fileNameLines(const QStringList& files)
{
    QString lines;
    for (const QString& file : files)
        lines += QFileInfo(file).fileName() + u'\n';
    return lines;
}

void describeTest(const TSmtpJob& job, TSmtpResult& result)
{
    result.title = PickLangText(u"Тест подключения к серверу %1|Тест підключення до серверу %1")
                       .arg(job.server);
    result.text =
        result.sent
            ? PickLangText(u"Указанные параметры соединения можно сохранить.|"
                           u"Зазначені параметри з'єднання можна зберегти.")
            : PickLangText(u"Ошибка соединения с сервером\r\n%1|Помилка з'єднання з сервером\r\n%1")
                  .arg(result.error);
}

void describeDelivery(const TSmtpJob& job, const QString& recipient, TSmtpResult& result)
{
    const bool one = job.files.size() == 1;
    result.title = PickLangText(u"Электронные сообщения|Електронні повідомлення");
    if (result.sent) {
        result.text = PickLangText(u"Сообщение|Повідомлення") + u' ' +
                      PickLangText(one ? u"с присоединенным файлом|з приєднаним файлом"
                                       : u"с присоединенными файлами :|з приєднаними файлами :") +
                      u'\n' + fileNameLines(job.files) +
                      PickLangText(u"отправлено получателю|відправлено отримувачу") + u" : "_s +
                      recipient;
        return;
    }
    QString text = PickLangText(u"Возникла ошибка|Виникла помилка");
    text += result.error.isEmpty() ? u" "_s : u'\n' + result.error + u'\n';
    text += PickLangText(u"при отправке сообщения |при відправленні повідомлення") + u"\n "_s +
            PickLangText(u"по электронной почте|електронною поштою") +
            PickLangText(u" получателю| отримувачу") + u" : "_s + recipient;
    if (!job.files.isEmpty()) {
        text += u'\n' +
                PickLangText(one ? u"Присоединенный файл|Приєднаний файл"
                                 : u"Присоединенные файлы :|Приєднані файли :") +
                u'\n' + fileNameLines(job.files) +
                PickLangText(one ? u"сохранен|збережено" : u"сохранены|збережені") + u' ' +
                PickLangText(u"в папке:|у теку:") + u'\n' +
                QFileInfo(job.files.first()).absolutePath();
    }
    result.text = text;
}

} // namespace

int PortNumber(const QString& text, int fallback)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // Only text that is not a whole number gives the fallback: " 587 " yields 587, while "" and
    // "smtp" yield the fallback. A number is returned as it is.
    return ok ? port : fallback;
}

int EffectiveSmtpPort(int port, bool useSsl)
{
    // Port 25 with TLS means the setting was left at the plain default, so 465 is used. 587 with
    // TLS and 25 without it stay unchanged.
    return useSsl && port == 25 ? 465 : port;
}

QString GreetingName(const QString& hostName)
{
    if (hostName.isEmpty())
        return u"UserPC"_s;
    // Only Latin letters, digits and hyphens pass, so "PC-01" is kept while "pc1.local" gives
    // "UserPC" because of the dot. This also keeps the name usable as a URL path.
    for (const QChar c : hostName) {
        const char16_t code = c.unicode();
        const bool latin = (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z');
        if (!latin && !(code >= u'0' && code <= u'9') && code != u'-')
            return u"UserPC"_s;
    }
    return hostName;
}

TSmtpJob SmtpJobFromParams(const TMailParams& params)
{
    TSmtpJob job;
    job.port = PortNumber(params.SmtpPort, 25);
    job.server = params.SmtpServer;
    job.useSsl = params.SmtpSSL;
    job.authenticate = params.SmtpAuthenticate;
    job.user = params.SmtpUser;
    job.password = params.SmtpPassword;
    job.senderAddress = params.SmtpMailAddr;
    job.caFile = params.TlsCaFile;
    job.limits = NetLimitsFrom(params);
    return job;
}

TSmtpResult SendSmtp(const TSmtpJob& job)
{
    TSmtpResult result;
    result.port = EffectiveSmtpPort(job.port, job.useSsl);
    const QString recipient =
        job.testOnly ? job.senderAddress.trimmed() : NormaliseMailAddress(job.recipient);
    if (const QString field = refusedField(job); !field.isEmpty()) {
        result.error = refusalText(field);
    } else if (logsIn(job) && !job.useSsl && !IsLoopbackHost(job.server)) {
        result.error = PlainPasswordRefusedText(job.server);
    } else {
        TSmtpMessage message;
        message.fromName = job.user.isEmpty() ? job.senderAddress : job.user;
        message.fromAddress = job.senderAddress.trimmed();
        message.to = recipient;
        if (job.testOnly) {
            message.subject = u"тест PLEMO"_s;
            message.body = u"тест PLEMO SMTP-сервер %1 Порт %2"_s.arg(job.server).arg(result.port);
        } else {
            message.subject = job.subject;
            message.body = job.body;
            message.files = job.files;
        }
        const std::optional<QByteArray> data = BuildSmtpMessage(message, &result.error);
        if (data)
            result.error = transmit(job, result.port, recipient, *data);
    }
    result.sent = result.error.isEmpty();
    if (job.testOnly)
        describeTest(job, result);
    else
        describeDelivery(job, recipient, result);
    return result;
}
