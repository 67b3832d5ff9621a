#pragma once

#include "dmserver.h"
#include "serverdiscovery.h"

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
// The shared server answered but holds no certificate register: a set-up error, told.
inline constexpr int ConnectServerNotSetUp = -2;

// Connects the client session to the database the settings name, falling back from a
// remote server that is down to the embedded server and from an embedded server that
// cannot start to a server found on the network that the user picks (see SetServerChooser;
// without a chooser none is used); records the outcome in the settings.
// A fallback from the shared server keeps its name in the settings, so the next start tries
// it again, and is told (certificates saved now are not shared). A shared server without the
// certificate register is never fallen back from.
int ConnectDatabase(const TAliasList& aliases, const QString& path, bool showMessage);

// What the user is told when the shared server named by a connection string is down and the
// embedded database is used instead; and when it holds no certificate register.
QString SharedServerDownText(const QString& connection, quint16 language);
QString SharedServerNotSetUpText(const QString& connection, quint16 language);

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
void SetServerDiscovery(std::function<QList<TOfferedServer>()> discover);

// Asks the user which of the offered servers to use: its index, or -1 for none. Anyone on
// the network can answer a broadcast, so an answer is never used unasked; without a chooser
// (no display, plemoctl) no discovered server is used at all.
using TServerChooser = std::function<int(const QList<TOfferedServer>&)>;
void SetServerChooser(TServerChooser chooser);

// Shows the connection's failure to the user (the window library installs a message box;
// without one it goes to the error output).
void SetDatabaseMessageHandler(std::function<void(const QString& caption, const QString& text)>);
