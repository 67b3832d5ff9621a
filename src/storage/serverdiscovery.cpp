#include "serverdiscovery.h"

#include "sharedserver.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

QStringList DiscoverServers(const QHostAddress& target, quint16 port, int timeoutMs)
{
    QStringList found;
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
            const QString connection = ParseDiscoveryReply(socket.receiveDatagram(4096).data());
            if (!connection.isEmpty() && !found.contains(connection))
                found << connection;
        }
    }
    return found;
}
