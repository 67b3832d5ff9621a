#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class TDbDatabase;

// Where the shared server's remote-file channel listens, kept in its PostgreSQL database:
// only a client with a session on that database can read the token that opens it.
struct TSharedServerEntry
{
    QString name;
    QString host;
    quint16 port = 0;
    QByteArray token;
    QString folder;
    // SHA-256 of the channel's TLS certificate (hex); clients accept only that certificate.
    QString fingerprint;
};

// Writes the entry, adding the fingerprint column to a table made by an older server.
bool RegisterSharedServer(TDbDatabase& db, const TSharedServerEntry& entry, QString* error);
// The server that registered last; none when no server serves this database.
std::optional<TSharedServerEntry> FindSharedServer(TDbDatabase& db);

// Discovery datagrams on the network: a client asks, each shared server answers with its
// name and the connection string its clients use.
inline constexpr quint16 DefaultDiscoveryPort = 7452;
QByteArray DiscoveryRequest();
QByteArray DiscoveryReply(const QString& name, const QString& clientConnection);
// The name and connection string of a reply; false for anything that is not one.
bool ParseDiscoveryReply(const QByteArray& datagram, QString& name, QString& connection);
