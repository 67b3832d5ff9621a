/*
 * Sends one UDP request and gathers the replies until the time is up. ParseDiscoveryReply decides
 * what counts as a reply; other datagrams are skipped, and a failed bind or send gives an empty
 * list.
 */
#include "serverdiscovery.h"

#include "sharedserver.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>

QList<TOfferedServer> DiscoverServers(const QHostAddress& target, quint16 port, int timeoutMs)
{
    QList<TOfferedServer> found;
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0) ||
        socket.writeDatagram(DiscoveryRequest(), target, port) < 0)
        return found;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!socket.hasPendingDatagrams() &&
            !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (socket.hasPendingDatagrams()) {
            // Reading up to 4096 bytes lets the parser see that a reply exceeds its 2048-byte
            // limit, rather than receive one cut to fit.
            const QNetworkDatagram datagram = socket.receiveDatagram(4096);
            TOfferedServer server;
            if (!ParseDiscoveryReply(datagram.data(), server.name, server.connection))
                continue;
            server.address = datagram.senderAddress().toString();
            const bool known = std::any_of(found.begin(), found.end(), [&](const auto& other) {
                return other.connection == server.connection;
            });
            // For a repeated connection string the first name and address stay.
            if (!known)
                found << server;
        }
    }
    return found;
}
