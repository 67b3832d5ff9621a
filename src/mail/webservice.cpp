#include "webservice.h"

#include "base/langtext.h"
#include "mail/sessioncrypt.h"
#include "mail/webserviceconfig.h"
#include "settings/mailparams.h"

#include <curl/curl.h>
#include <pugixml.hpp>

#include <memory>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each text holds its Russian and Ukrainian form around a "|" for PickLangText. A placeholder such
// as %1 has to stand in both halves.
constexpr auto EncryptionFailed = u"Ошибка шифрования исходящего сообщения|"
                                  u"Помилка шифрування вихідного повідомлення";
constexpr auto ServiceUnavailable = u"Сервис временно недоступен|Сервіс тимчасово недоступний";
constexpr auto CertificateRefused = u"Сертификат сервера не принят: %1|"
                                    u"Сертифікат сервера не прийнято: %1";

// Names the body element and ends the SOAPAction header. ReadUploadResponse spells out
// "UploadImfx1Result" by itself, so another operation name has to be changed there too.
constexpr char Operation[] = "UploadImfx1";

struct CurlFree
{
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree
{
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

void initCurl()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // later uploads skip the global start.
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(done);
}

TUploadResult failure(QStringView text)
{
    return {-1, PickLangText(text)};
}

// pugixml hands its output over in pieces, so write() appends instead of replacing.
struct ByteWriter : pugi::xml_writer
{
    QByteArray bytes;
    void write(const void* data, size_t size) override
    {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
};

// pugixml copies the strings it is given, so the temporary toUtf8() and toBase64() buffers may end
// with their statement. Content and session key are binary and travel as Base64. Special
// characters in the file name are escaped on saving.
QByteArray buildRequest(const TWebServiceConfig& config, const TEncryptedPackage& encrypted,
                        const QString& fileName)
{
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    auto envelope = doc.append_child("soap:Envelope");
    envelope.append_attribute("xmlns:soap") = "http://schemas.xmlsoap.org/soap/envelope/";
    auto operation = envelope.append_child("soap:Body").append_child(Operation);
    // A default namespace without a prefix also covers the request element and its fields below,
    // so they carry no namespace of their own.
    operation.append_attribute("xmlns") = config.targetNamespace.toUtf8().constData();
    auto request = operation.append_child(config.requestElement.toUtf8().constData());
    request.append_child("Content").text() = encrypted.content.toBase64().constData();
    request.append_child("FileName").text() = fileName.toUtf8().constData();
    request.append_child("SessionKey").text() = encrypted.sessionKey.toBase64().constData();
    request.append_child("CryptKeyID").text() = config.cryptKeyId.toUtf8().constData();
    ByteWriter writer;
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

std::string_view localName(const pugi::xml_node& node)
{
    // The view points into the node's own name and is valid only while the document lives. The
    // server chooses its prefixes, so "soap:Body" and "s:Body" both have to give "Body".
    std::string_view name = node.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node childByLocalName(const pugi::xml_node& parent, std::string_view name)
{
    for (pugi::xml_node child : parent.children())
        if (localName(child) == name)
            return child;
    return {};
}

pugi::xml_node descendantByLocalName(const pugi::xml_node& parent, std::string_view name)
{
    return parent.find_node([name](const pugi::xml_node& n) { return localName(n) == name; });
}

struct TAnswer
{
    QByteArray body;
    TNetWatch* watch;
};

size_t collect(char* data, size_t size, size_t count, void* target)
{
    auto* answer = static_cast<TAnswer*>(target);
    if (!answer->watch->take(qint64(size * count)))
        return 0;
    answer->body.append(data, qsizetype(size * count));
    return size * count;
}

TNetLimits uploadLimits(int connectTimeoutMs, const TCancelFlag& cancel)
{
    TNetLimits limits = NetLimitsFrom(MailParams());
    if (connectTimeoutMs > 0)
        limits.connectSeconds = qMax(1, (connectTimeoutMs + 999) / 1000);
    limits.maxAnswerBytes = MaxUploadAnswerBytes;
    limits.cancel = cancel;
    return limits;
}

TUploadResult post(const TWebServiceConfig& config, const QByteArray& request, int connectTimeoutMs,
                   const TCancelFlag& cancel)
{
    initCurl();
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl)
        return failure(ServiceUnavailable);
    const QByteArray url = config.endpoint.toUtf8();
    const QByteArray action = "SOAPAction: \"" + config.targetNamespace.toUtf8() + Operation + '"';
    std::unique_ptr<curl_slist, SlistFree> headers(
        curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8"));
    headers.reset(curl_slist_append(headers.release(), action.constData()));
    const QByteArray caFile = MailParams().TlsCaFile.toLocal8Bit();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    TNetWatch watch(uploadLimits(connectTimeoutMs, cancel));
    TAnswer answer{{}, &watch};

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.size()));
    watch.attach(c);
    // Below a second, as the caller asked.
    if (connectTimeoutMs > 0 && connectTimeoutMs < 1000)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);

    const CURLcode rc = curl_easy_perform(c);
    // The watch goes before the handle: the handle must not call it while cleaning up.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, nullptr);
    if (rc != CURLE_OK) {
        if (const QString limit = watch.reason(rc, config.endpoint); !limit.isEmpty())
            return {-1, limit};
        const QString detail =
            QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
        if (rc == CURLE_PEER_FAILED_VERIFICATION)
            return {-1, PickLangText(CertificateRefused).arg(detail)};
        return {-1, detail};
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    return ReadUploadResponse(answer.body, status);
}

} // namespace

// The body is judged before the status. A 500 with a fault gives the fault's text, a 500 with an
// HTML page gives "HTTP 500", and a 200 without a usable result gives "service unavailable".
TUploadResult ReadUploadResponse(const QByteArray& body, long httpStatus)
{
    pugi::xml_document doc;
    // Null pugixml nodes can be searched and yield null again, so a body that is not XML simply
    // fails both tests below.
    const pugi::xml_node soapBody =
        doc.load_buffer(body.constData(), size_t(body.size()), pugi::parse_default)
            ? childByLocalName(childByLocalName(doc, "Envelope"), "Body")
            : pugi::xml_node();
    if (const pugi::xml_node fault = childByLocalName(soapBody, "Fault")) {
        const QString text =
            QString::fromUtf8(childByLocalName(fault, "faultstring").text().get()).trimmed();
        return {-1, text.isEmpty() ? u"SOAP fault"_s : text};
    }
    if (const pugi::xml_node result = descendantByLocalName(soapBody, "UploadImfx1Result")) {
        bool ok = false;
        // A missing or non-numeric ErrorCode leaves ok false and falls through to the status
        // check, so it is not mistaken for the 0 that means accepted.
        const int code = QString::fromUtf8(childByLocalName(result, "ErrorCode").text().get())
                             .trimmed()
                             .toInt(&ok);
        if (ok) {
            if (code == 0)
                return {};
            return {code, QString::fromUtf8(childByLocalName(result, "ErrorMessage").text().get())};
        }
    }
    if (httpStatus != 200)
        return {-1, u"HTTP %1"_s.arg(httpStatus)};
    return failure(ServiceUnavailable);
}

TUploadResult UploadPackage(const QString& fileName, const QByteArray& data, int connectTimeoutMs,
                            const TCancelFlag& cancel)
{
    QString configError;
    bool notConfigured = false;
    const auto config = CurrentWebServiceConfig(&configError, &notConfigured);
    if (!config) {
        // Which value of which file or setting is wrong is what the user needs to fix it.
        return {-1,
                notConfigured ? configError
                              : PickLangText(ServiceUnavailable) + u'\n' + configError,
                true};
    }
    return UploadPackage(*config, fileName, data, connectTimeoutMs, cancel);
}

TUploadResult UploadPackage(const TWebServiceConfig& config, const QString& fileName,
                            const QByteArray& data, int connectTimeoutMs, const TCancelFlag& cancel)
{
    TUploadResult notSent = failure(EncryptionFailed);
    notSent.notSent = true;
    const auto key = ReadRsaKeyValue(ReadPublicKeyFile(config));
    if (!key)
        return notSent;
    const auto encrypted = EncryptForService(*key, config.iv, data);
    if (!encrypted)
        return notSent;
    return post(config, buildRequest(config, *encrypted, fileName), connectTimeoutMs, cancel);
}
