#pragma once

#include "dmserver.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class TdmRemote;
class TXmlIniFile;

// ConnectDatabase results.
inline constexpr int ConnectFailed = -1;
inline constexpr int ConnectedAsConfigured = 0;
inline constexpr int ConnectedToEmbeddedInstead = 3;

// Connects the client session to the database the settings name, falling back from a
// remote server that is down to the embedded server and from an embedded server that
// cannot start to the servers found on the network; records the outcome in the settings.
int ConnectDatabase(const TAliasList& aliases, const QString& path, bool showMessage);

// Seconds a shared server may take to answer a connection ("DataBaseSettings" /
// "ConnectTimeout", 5 when absent or not positive).
int SharedServerConnectTimeout(const TXmlIniFile& ini);

// 0 when the session offers every alias of the list and the first one opens; else bit 1
// (inactive session or empty list), bit 2 (an error), bit 4 (an alias is missing).
int TestAliases(TdmRemote& remote, const TAliasList& aliases);

// The embedded server, made once per process; transport -2 leaves its transport alone.
TdmServer* GetServer(const TAliasList& aliases, int transport);
TdmServer* EmbeddedServer();
void FreeEmbeddedServer();

// Transports this machine supports: 1 local socket, 2 TCP/IP, 4 direct calls.
int SupportedTransports();

// Server names found on the network with their kind (1 local socket, 2 TCP/IP); with
// includeOwn the embedded server comes first. Any error gives an empty list.
using TServerEntry = QPair<QString, int>;
QList<TServerEntry> EnumServers(bool includeOwn);
// Where EnumServers finds the servers of the network.
void SetServerDiscovery(std::function<QList<TServerEntry>()> discover);

// Shows the connection's failure to the user (the window library installs a message box;
// without one it goes to the error output).
void SetDatabaseMessageHandler(std::function<void(const QString& caption, const QString& text)>);
