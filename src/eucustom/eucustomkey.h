#pragma once

#include "eucustomowned.h"
#include "eucustomsettings.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A private key with its certificate and the chain that came with it.
struct EUKey
{
    Owned<EVP_PKEY> key;
    Owned<X509> cert;
    Owned<STACK_OF(X509)> chain;
};

struct EUKeyInfo
{
    QString subject;    // one line, RFC 2253
    QString commonName; // at most 64 bytes are handed out
    QString issuer;
    QDateTime notBefore; // UTC
    QDateTime notAfter;
};

// Reads a PKCS#12 file. Refuses, with a text naming the cause, a file that is missing,
// unreadable or readable by other users, a wrong password, a file without a key or without
// the key's certificate, a key that does not match its certificate, and a certificate that is
// expired or not yet valid.
std::optional<EUKey> ReadKeyFile(const QString& path, const QString& password, QString* error);

// The key of the stored settings, with the kept password.
std::optional<EUKey> ReadStoredKey(const EUCustomSettings& settings, QString* error);

EUKeyInfo DescribeKey(const EUKey& key);

// A CA file that cannot be used as a trust anchor; empty when it can.
QString CheckCaFile(const QString& path);

// Checks the key with the password and keeps both (and the CA list) as the library's
// settings: what the settings window's OK and the command line's "signing set" do.
// A null password keeps the one already kept for the same key file.
bool StoreKeySettings(const QString& keyFile, const QString* password, const QStringList& caFiles,
                      QString* error);
