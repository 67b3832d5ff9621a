#include "webserviceconfig.h"

#include "base/langtext.h"
#include "settings/mailparams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QUrl>
#include <QUuid>

#include <pugixml.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString BuiltInConfig = u":/config/customs-webservice.xml"_s;

QString childText(const pugi::xml_node& root, const char* name)
{
    // A missing element yields an empty text just like an empty one, so both cases get the same
    // message from the caller.
    return QString::fromUtf8(root.child(name).text().get()).trimmed();
}

bool isLoopback(const QString& host)
{
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString WebServiceConfigPath()
{
    const QString configured = MailParams().WebServiceConfig.trimmed();
    return configured.isEmpty() ? BuiltInConfig : configured;
}

namespace {

// The values of a configuration before they are checked, with where each came from.
struct RawConfig
{
    QString values[6];        // Endpoint, Namespace, RequestElement, CryptKeyID, IV, key file
    QString labels[6];        // the element of the file, or the setting that gave the value
    bool fromSetting[6] = {}; // a setting's value, not the file's
    QString folder;           // where a relative key file of the file is read
};

enum Field
{
    Endpoint,
    Namespace,
    RequestElement,
    CryptKeyID,
    IV,
    PublicKeyFile
};

const char* const Elements[6] = {"Endpoint",   "Namespace", "RequestElement",
                                 "CryptKeyID", "IV",        "PublicKeyFile"};

std::optional<RawConfig> readRaw(const QString& path, QString* errorText)
{
    auto fail = [&](const QString& what) -> std::optional<RawConfig> {
        if (errorText)
            *errorText = u"%1: %2"_s.arg(path, what);
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default))
        return fail(u"not an XML document"_s);
    const pugi::xml_node root = doc.child("CustomsWebService");
    if (!root)
        return fail(u"no CustomsWebService element"_s);
    RawConfig raw;
    for (int i = 0; i < 6; ++i) {
        raw.values[i] = childText(root, Elements[i]);
        raw.labels[i] = QString::fromLatin1(Elements[i]);
    }
    raw.folder = QFileInfo(path).dir().path();
    return raw;
}

std::optional<TWebServiceConfig> checked(const RawConfig& raw, const QString& path,
                                         QString* errorText)
{
    auto fail = [&](Field field, const QString& what) -> std::optional<TWebServiceConfig> {
        if (errorText)
            *errorText = raw.fromSetting[field] ? raw.labels[field] + u' ' + what
                                                : u"%1: %2 %3"_s.arg(path, raw.labels[field], what);
        return std::nullopt;
    };
    TWebServiceConfig config;
    config.endpoint = raw.values[Endpoint];
    const QUrl url(config.endpoint, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https"_s && url.scheme() != u"http"_s) ||
        url.host().isEmpty() || !url.path().endsWith(u"/ImfxOperations.asmx"_s))
        return fail(Endpoint, u"is not an http(s) address ending in /ImfxOperations.asmx"_s);
    // Plain http leaves the service unchecked: only for a service on this computer.
    if (url.scheme() == u"http"_s && !isLoopback(url.host()))
        return fail(Endpoint, u"must use https unless the service runs on this computer"_s);
    config.targetNamespace = raw.values[Namespace];
    if (config.targetNamespace.isEmpty())
        return fail(Namespace, u"is empty"_s);
    config.requestElement = raw.values[RequestElement];
    if (config.requestElement.isEmpty())
        return fail(RequestElement, u"is empty"_s);
    config.cryptKeyId = raw.values[CryptKeyID];
    if (config.cryptKeyId.size() != 36 ||
        QUuid::fromString(config.cryptKeyId).toString(QUuid::WithoutBraces) !=
            config.cryptKeyId.toLower())
        return fail(CryptKeyID, u"is not a GUID of 36 characters"_s);
    const QString iv = raw.values[IV];
    config.iv = QByteArray::fromHex(iv.toLatin1());
    if (iv.size() != 32 || config.iv.size() != 16 || config.iv.toHex() != iv.toLower().toLatin1())
        return fail(IV, u"is not 16 bytes in 32 hexadecimal digits"_s);
    const QString key = raw.values[PublicKeyFile];
    if (key.isEmpty())
        return fail(PublicKeyFile, u"is empty"_s);
    config.publicKeyFile = QFileInfo(key).isAbsolute() || raw.fromSetting[PublicKeyFile]
                               ? key
                               : QDir(raw.folder).filePath(key);
    return config;
}

} // namespace

std::optional<TWebServiceConfig> LoadWebServiceConfig(const QString& path, QString* errorText)
{
    const std::optional<RawConfig> raw = readRaw(path, errorText);
    return raw ? checked(*raw, path, errorText) : std::nullopt;
}

QString WebServiceNotConfiguredText()
{
    return u"Веб-сервис таможни не настроен, не заданы:|Веб-сервіс митниці не налаштовано, не "
           u"задано:"_s;
}

std::optional<TWebServiceConfig> CurrentWebServiceConfig(QString* errorText, bool* notConfigured)
{
    if (notConfigured)
        *notConfigured = false;
    const QString path = WebServiceConfigPath();
    std::optional<RawConfig> raw = readRaw(path, errorText);
    if (!raw)
        return std::nullopt;
    const TMailParams& params = MailParams();
    const std::pair<Field, std::pair<QString, QString>> settings[] = {
        {Endpoint, {u"WebServiceEndpoint"_s, params.WebServiceEndpoint}},
        {Namespace, {u"WebServiceNamespace"_s, params.WebServiceNamespace}},
        {CryptKeyID, {u"WebServiceKeyID"_s, params.WebServiceKeyID}},
        {IV, {u"WebServiceIV"_s, params.WebServiceIV}},
        {PublicKeyFile, {u"WebServiceKeyFile"_s, params.WebServiceKeyFile}},
    };
    QStringList missing;
    for (const auto& [field, setting] : settings) {
        const QString value = setting.second.trimmed();
        if (!value.isEmpty()) {
            raw->values[field] = value;
            raw->labels[field] = u"main "_s + setting.first;
            raw->fromSetting[field] = true;
        } else if (path == BuiltInConfig) {
            // The built-in file holds placeholders only.
            missing << u"main "_s + setting.first;
        }
    }
    if (!missing.isEmpty()) {
        if (errorText)
            *errorText = PickLangText(WebServiceNotConfiguredText()) + u' ' +
                         missing.join(u", "_s) + u" (plemoctl setting set)"_s;
        if (notConfigured)
            *notConfigured = true;
        return std::nullopt;
    }
    return checked(*raw, path, errorText);
}

QByteArray ReadPublicKeyFile(const TWebServiceConfig& config)
{
    QFile file(config.publicKeyFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
