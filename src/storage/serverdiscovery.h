#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// A shared server that answered on the network: only an offer, used once the user picks it.
struct TOfferedServer
{
    QString name;       // as the server announces itself
    QString address;    // where the answer came from
    QString connection; // the connection string it offers

    bool operator==(const TOfferedServer&) const = default;
};

// Asks the network for shared servers and collects those that answer within the time limit,
// in the order they answer, each connection string once.
QList<TOfferedServer> DiscoverServers(const QHostAddress& target, quint16 port, int timeoutMs);
