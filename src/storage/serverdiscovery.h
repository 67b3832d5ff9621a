#pragma once

#include <QHostAddress>
#include <QStringList>

// Asks the network for shared servers and collects the connection strings of those that
// answer within the time limit, in the order they answer.
QStringList DiscoverServers(const QHostAddress& target, quint16 port, int timeoutMs);
