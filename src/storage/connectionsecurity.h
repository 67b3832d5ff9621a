#pragma once

#include <QString>

// True when a PostgreSQL connection string reaches a host other than this machine and does
// not insist on TLS: sslmode absent (and no PGSSLMODE), disable, allow or prefer. A socket
// path, loopback and this machine's own name are this machine.
bool CrossesNetworkUnencrypted(const QString& connection);

// What the user is told, once, about such a connection.
QString UnencryptedConnectionText(const QString& connection, quint16 language);
