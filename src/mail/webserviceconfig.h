#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Where and how packages are uploaded to the customs web service. The program carries a
// configuration in its resources; the setting "WebServiceConfig" names a file that replaces it.
struct TWebServiceConfig
{
    QString endpoint;        // ends in "/ImfxOperations.asmx"
    QString targetNamespace; // the SOAP action is this followed by the operation name
    QString requestElement;  // the element under UploadImfx1 holding the request's fields
    QString cryptKeyId;      // GUID, 36 characters with hyphens
    QByteArray iv;           // 16 bytes
    QString publicKeyFile;   // RSAKeyValue; a relative name is read beside the config file
};

// Reads a configuration file (a resource path works too). On failure errorText says what is
// wrong with which value.
std::optional<TWebServiceConfig> LoadWebServiceConfig(const QString& path, QString* errorText);

// The configuration file in force: the file of the "WebServiceConfig" setting when set, else
// the built-in one.
QString WebServiceConfigPath();

// The configuration in force: that file with each value replaced by its setting
// (WebServiceEndpoint, WebServiceNamespace, WebServiceKeyFile, WebServiceIV, WebServiceKeyID
// of "main") when the setting is not empty. The built-in file holds placeholders only: a value
// left to it makes the service "not configured", and the text names the settings to set.
std::optional<TWebServiceConfig> CurrentWebServiceConfig(QString* errorText,
                                                         bool* notConfigured = nullptr);
QString WebServiceNotConfiguredText();

// The service's public key file as read bytes; empty when it cannot be read.
QByteArray ReadPublicKeyFile(const TWebServiceConfig& config);
