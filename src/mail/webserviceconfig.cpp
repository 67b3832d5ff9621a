/*
 * Finds, reads and checks the XML configuration for uploads. LoadWebServiceConfig stops at the
 * first value that breaks a rule and returns nothing, so a returned configuration has passed the
 * checks in full. The key file is only located at that point; whether it can be read shows when
 * ReadPublicKeyFile opens it for an upload.
 */
#include "webserviceconfig.h"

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

std::optional<TWebServiceConfig> LoadWebServiceConfig(const QString& path, QString* errorText)
{
    auto fail = [&](const QString& what) -> std::optional<TWebServiceConfig> {
        // Callers may pass a null errorText when the reason does not matter to them.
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

    TWebServiceConfig config;
    config.endpoint = childText(root, "Endpoint");
    const QUrl url(config.endpoint, QUrl::StrictMode);
    // QUrl gives the scheme in lower case, so "HTTPS" passes as well; the path is compared with
    // case.
    if (!url.isValid() || (url.scheme() != u"https"_s && url.scheme() != u"http"_s) ||
        url.host().isEmpty() || !url.path().endsWith(u"/ImfxOperations.asmx"_s))
        return fail(u"Endpoint is not an http(s) address ending in /ImfxOperations.asmx"_s);
    // Plain http leaves the service unchecked: only for a service on this computer.
    if (url.scheme() == u"http"_s && !isLoopback(url.host()))
        return fail(u"Endpoint must use https unless the service runs on this computer"_s);
    config.targetNamespace = childText(root, "Namespace");
    if (config.targetNamespace.isEmpty())
        return fail(u"Namespace is empty"_s);
    config.requestElement = childText(root, "RequestElement");
    if (config.requestElement.isEmpty())
        return fail(u"RequestElement is empty"_s);
    config.cryptKeyId = childText(root, "CryptKeyID");
    // Text that is no GUID parses to a null QUuid, which does not print back as the input. The
    // comparison is in lower case because toString() writes it so; the configured spelling is
    // kept.
    if (config.cryptKeyId.size() != 36 ||
        QUuid::fromString(config.cryptKeyId).toString(QUuid::WithoutBraces) !=
            config.cryptKeyId.toLower())
        return fail(u"CryptKeyID is not a GUID of 36 characters"_s);
    const QString iv = childText(root, "IV");
    config.iv = QByteArray::fromHex(iv.toLatin1());
    // fromHex skips characters that are not hexadecimal. With one "g" among 32 characters, 31
    // digits remain and still make 16 bytes, so only printing the bytes back reveals the bad
    // character.
    if (iv.size() != 32 || config.iv.size() != 16 || config.iv.toHex() != iv.toLower().toLatin1())
        return fail(u"IV is not 16 bytes in 32 hexadecimal digits"_s);
    const QString key = childText(root, "PublicKeyFile");
    if (key.isEmpty())
        return fail(u"PublicKeyFile is empty"_s);
    // The base is the folder of the configuration file, not the working directory, so both files
    // can be moved together.
    config.publicKeyFile = QFileInfo(key).isAbsolute() ? key : QFileInfo(path).dir().filePath(key);
    return config;
}

QByteArray ReadPublicKeyFile(const TWebServiceConfig& config)
{
    QFile file(config.publicKeyFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
