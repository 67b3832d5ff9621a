#include "mailsession.h"

#include "base/langtext.h"
#include "mailmessage.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <curl/curl.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The initializer of a static local runs once even when several threads arrive together, so
// sessions may be created on any thread.
void InitCurl()
{
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

struct TAnswer
{
    QByteArray* out;
    TNetWatch* watch;
};

size_t AppendData(char* data, size_t size, size_t count, void* target)
{
    auto* answer = static_cast<TAnswer*>(target);
    if (!answer->watch->take(qint64(size * count)))
        return 0;
    // An answer is read up to the largest message taken; past it the transfer is stopped.
    if (answer->out && qint64(answer->out->size()) + qint64(size * count) > MaxMailMessageBytes)
        return 0;
    if (answer->out)
        answer->out->append(data, qsizetype(size * count));
    return size * count;
}

// Well below the 30 minutes an IMAP server keeps an idle connection.
constexpr qint64 ReuseMilliseconds = 30 * 1000;

} // namespace

int MailPort(const TMailboxAccount& account)
{
    const bool pop3 = account.kind == TMailboxAccount::Kind::Pop3;
    int port = account.port;
    if (port <= 0)
        port = pop3 ? 110 : (account.ssl ? 993 : 143);
    // POP3 with TLS and no port goes 0, 110, 995, and an explicit 110 ends at 995 too. An explicit
    // IMAP 143 with TLS stays 143.
    if (pop3 && account.ssl && port == 110)
        port = 995;
    return port;
}

// The returned reference holds only until a later call on the same thread replaces the session, so
// callers should not store it.
TMailSession& ReusedMailSession(const TMailboxAccount& account)
{
    struct Reused
    {
        std::unique_ptr<TMailSession> session;
        QElapsedTimer lastUse;
    };
    static thread_local Reused reused;
    if (!reused.session || reused.session->account() != account ||
        reused.lastUse.hasExpired(ReuseMilliseconds))
        reused.session = std::make_unique<TMailSession>(account);
    // The pause is counted from this request and not from the end of the command that follows, so
    // a command running over 30 seconds makes the next call log in again.
    reused.lastUse.start();
    return *reused.session;
}

QString MailServerUrl(const TMailboxAccount& account)
{
    const bool pop3 = account.kind == TMailboxAccount::Kind::Pop3;
    QString scheme = pop3 ? u"pop3"_s : u"imap"_s;
    if (account.ssl)
        scheme += u's';
    QString host = account.server.trimmed();
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    return u"%1://%2:%3/"_s.arg(scheme, host).arg(MailPort(account));
}

void* NewMailHandle()
{
    InitCurl();
    return curl_easy_init();
}

TMailSession::TMailSession(const TMailboxAccount& account)
    : m_account(account), m_baseUrl(MailServerUrl(account)), m_curl(NewMailHandle())
{}

TMailSession::~TMailSession()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

QString MailAccountRefusal(const TMailboxAccount& account)
{
    if (account.server.trimmed().isEmpty())
        return PickLangText(u"Не указан сервер входящей почты|Не вказано сервер вхідної пошти");
    // The name goes into a URL: anything but a host name or address would change its meaning.
    static thread_local const QRegularExpression hostName(
        u"^[A-Za-z0-9.\\-]+$|^\\[?[0-9A-Fa-f:.]+\\]?$"_s);
    if (!hostName.match(account.server.trimmed()).hasMatch())
        return PickLangText(u"Неверное имя сервера: %1|Невірне ім'я сервера: %1")
            .arg(account.server);
    if (!account.ssl && !account.password.isEmpty() && !IsLoopbackHost(account.server))
        return PlainPasswordRefusedText(account.server);
    return {};
}

void EndMailTransfer(void* handle)
{
    auto* curl = static_cast<CURL*>(handle);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, "");
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
}

void SetMailConnection(void* handle, const TMailboxAccount& account, const QString& url)
{
    auto* curl = static_cast<CURL*>(handle);
    // libcurl copies the strings it is given.
    curl_easy_setopt(curl, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, account.user.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, account.password.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = account.caFile.toLocal8Bit();
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.isEmpty() ? nullptr : caFile.constData());
}

QString MailErrorText(const TMailboxAccount& account, int curlCode, const char* errorBuffer,
                      bool answerKept)
{
    const auto code = CURLcode(curlCode);
    QString detail = QString::fromUtf8(errorBuffer ? errorBuffer : "").trimmed();
    if (detail.isEmpty())
        detail = QString::fromUtf8(curl_easy_strerror(code));
    if (!account.password.isEmpty())
        detail.replace(account.password, u"***"_s);
    switch (code) {
    case CURLE_WRITE_ERROR:
        return answerKept ? MailTooLargeText() : detail;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return PickLangText(u"Сертификат сервера %1 не прошёл проверку, соединение не "
                            u"установлено:\r\n%2|Сертифікат сервера %1 не пройшов перевірку, "
                            u"з'єднання не встановлено:\r\n%2")
            .arg(account.server, detail);
    case CURLE_LOGIN_DENIED:
        return PickLangText(u"Сервер %1 не принял имя пользователя или пароль:\r\n%2|Сервер %1 "
                            u"не прийняв ім'я користувача або пароль:\r\n%2")
            .arg(account.server, detail);
    default:
        return detail;
    }
}

bool TMailSession::run(const QString& path, const QString& command, QByteArray* out, bool noBody)
{
    auto* curl = static_cast<CURL*>(m_curl);
    if (!curl) {
        m_error = u"The mail library could not start a connection."_s;
        return false;
    }
    if (const QString refusal = MailAccountRefusal(m_account); !refusal.isEmpty()) {
        m_error = refusal;
        return false;
    }
    const QByteArray request = command.toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    SetMailConnection(curl, m_account, m_baseUrl + path);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST,
                     request.isEmpty() ? nullptr : request.constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, noBody ? 1L : 0L);
    TNetWatch watch(m_account.limits);
    TAnswer answer{out, &watch};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    watch.attach(curl);

    const CURLcode code = curl_easy_perform(curl);
    EndMailTransfer(curl);
    if (code == CURLE_OK) {
        m_error.clear();
        return true;
    }
    if (const QString limit = watch.reason(code, m_account.server); !limit.isEmpty()) {
        m_error = limit;
        return false;
    }
    m_error = MailErrorText(m_account, code, errorBuffer, out != nullptr);
    return false;
}
