#pragma once

#include <QString>
#include <QTemporaryDir>

// A throw-away certificate authority and a signer's PKCS#12 file (mode 0600, password
// "test-secret" in password.txt) made with the openssl tool, and the signing library's
// settings file pointing at them with the password sealed.
class TestCa
{
public:
    explicit TestCa(const QString& caName = QStringLiteral("Plemo Test CA"));
    bool ok() const { return FOk; }
    QString error() const { return FError; }
    QString caFile() const { return FDir.filePath(QStringLiteral("ca.pem")); }
    QString settingsFile() const { return FDir.filePath(QStringLiteral("eucustom.ini")); }
    QString path(const QString& name) const { return FDir.filePath(name); }
    QString keyFile() const { return FDir.filePath(QStringLiteral("signer.p12")); }
    // Points the library's settings at a key file with its password (sealed) and CA files.
    bool writeSettings(const QString& keyFile, const QString& password,
                       const QStringList& caFiles) const;

private:
    bool run(const QStringList& args);

    QTemporaryDir FDir;
    bool FOk = false;
    QString FError;
};

// Runs "openssl cms -verify" of a DER signature with the data inside against the CA; true
// when it verifies and the content equals the expected bytes.
bool OpensslVerifies(const TestCa& ca, const QString& signature, const QByteArray& expected,
                     QString* error);

// The folder that holds the signing library built with the tests.
QString EUCustomFolder();
