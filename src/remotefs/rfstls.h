#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

// The shared server's TLS identity: a key and a self-signed certificate it makes once and
// keeps, and the fingerprint by which clients pin it. No CA is involved: a client learns the
// fingerprint through its own database session and accepts exactly that certificate.
namespace RfsTls {

struct Identity
{
    QSslKey key;
    QSslCertificate certificate;
};

// Reads the key and certificate kept in folder, or makes them (EC P-256, the key file
// readable by this user only) when neither is there. A half pair, a key others may read or
// files that do not load are an error, never silently replaced.
bool loadOrMakeIdentity(const QString& folder, const QString& commonName, Identity& identity,
                        QString& error);
QString keyPath(const QString& folder);
QString certificatePath(const QString& folder);

// SHA-256 of the DER certificate in lower-case hex: what is registered and pinned.
QString fingerprint(const QSslCertificate& certificate);

// TLS 1.2 or later, for the server with its identity and for a pinning client.
QSslConfiguration serverConfiguration(const Identity& identity);
QSslConfiguration clientConfiguration();

// What the user reads when the file server shows another certificate than the one its
// database registered, and when the database registered none.
QString pinMismatchText(const QString& host, quint16 port);
QString noFingerprintText(const QString& host, quint16 port);

} // namespace RfsTls
