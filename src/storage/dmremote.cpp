/*
 * Holds the client session and hands out databases, tables, queries and file streams by alias.
 * SetActive connects either to the embedded server of this process or to a PostgreSQL server, and
 * the functions that open something call it first, so the session connects on demand. GetDatabase
 * lends pointers that FDataBaseList owns. They end with disconnect, which also runs on each change
 * of server name or parameters, so tables, queries and streams must not be used beyond that point.
 */
#include "dmremote.h"

#include "certdata.h"
#include "connectdatabase.h"
#include "dbquery.h"
#include "dbtable.h"
#include "defaultdatabase.h"
#include "dmserver.h"
#include "remotefs/rfschannel.h"
#include "remotefs/rfsclientplugin.h"
#include "remotefs/rfsremotefilestream.h"
#include "sharedserver.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

TdmRemote& dmRemote()
{
    static TdmRemote remote;
    return remote;
}

TdmRemote::TdmRemote() = default;

TdmRemote::~TdmRemote()
{
    disconnect();
}

void TdmRemote::SetActive(bool active)
{
    if (!active) {
        disconnect();
        return;
    }
    if (FConnected)
        return;
    // A server name is required for the embedded server too; without one the session stays closed.
    if (FServerName.isEmpty()) {
        disconnect();
        return;
    }
    FConnected = FServerType == 0 ? connectLocal() : connectRemote();
    // A failed attempt can leave a channel, a plugin or alias names behind, for example when the
    // server has no aliases; this clears them. The reason stays in FLastError.
    if (!FConnected)
        disconnect();
}

void TdmRemote::SetServerName(const QString& name)
{
    SetActive(false);
    FServerName = name;
    if (FStartImmediate)
        SetActive(true);
}

// Disconnects before the fields change, so an open session never carries the parameters of another
// server. Without FStartImmediate the new ones take effect at the next SetActive(true).
void TdmRemote::SetConnectionParams(int serverType, int transport, const QString& serverName)
{
    SetActive(false);
    FServerType = serverType;
    FTransportType = transport;
    FServerName = serverName;
    if (FStartImmediate)
        SetActive(true);
}

// Connects only the file channel and reads the alias names; a database is opened later, when
// GetDatabase is first asked for it.
bool TdmRemote::connectLocal()
{
    TdmServer* server = EmbeddedServer();
    if (!server || !server->GetActive()) {
        FLastError = u"the embedded server is not running"_s;
        return false;
    }
    FChannel = ConnectRfsChannel(FTransportType, server->AliasFolder(server->AliasNames().value(0)),
                                 server->rfsServer(), &FLastError);
    if (!FChannel)
        return false;
    // Replaces the requested transport with the one in use. disconnect keeps this value, so a
    // reconnect asks for the same transport again.
    FTransportType = FChannel->transport();
    FPlugin = std::make_unique<TpsnxRFSPlugin>(FChannel.get());
    FAliasNames = server->AliasNames();
    if (FAliasNames.isEmpty()) {
        FLastError = u"the server offers no database"_s;
        return false;
    }
    if (FDefaultAliasName.isEmpty())
        FDefaultAliasName = FAliasNames.first();
    return true;
}

// The shared server's data are reached through PostgreSQL; its database offers the alias
// when it holds the certificate tables.
bool TdmRemote::connectRemote()
{
    // Both results are reset here and not in disconnect, so they can still be read after SetActive
    // has failed and cleaned up.
    FServerWithoutRegister = false;
    FChannelRefused.clear();
    auto db = TDbDatabase::OpenPostgres(FServerName, &FLastError, FConnectTimeout);
    if (!db)
        return false;
    // Takes the text between "host=" and the next space: "dbname=x host=srv port=5432" gives "srv"
    // and transport 1. No host, or one starting with "/" (a socket folder), counts as local and
    // gives 0.
    const QString host = FServerName.section(u"host="_s, 1).section(u' ', 0, 0);
    FTransportType = host.isEmpty() || host.startsWith(u'/') ? 0 : 1;
    FAliasNames.clear();
    if (db->tableExists(u"cert"_s))
        FAliasNames << CertDataAlias;
    if (FAliasNames.isEmpty()) {
        FServerWithoutRegister = true;
        FLastError = u"the server offers no database"_s;
        return false;
    }
    // The files of the shared database folder come through the server beside PostgreSQL,
    // opened with the token this session may read.
    if (const auto shared = FindSharedServer(*db)) {
        // A file channel that cannot be opened does not fail the connection: the database stays
        // usable, while FPlugin stays null and FRemoteFolder empty, so CreateRemoteFileStream
        // gives none. Only a refusal flagged as untrusted is also kept in FChannelRefused.
        bool untrusted = false;
        QString reason;
        FChannel = ConnectRfsShared(shared->host, shared->port, shared->token, shared->fingerprint,
                                    &reason, &untrusted);
        if (!FChannel)
            FLastError = reason;
        if (untrusted)
            FChannelRefused = reason;
        if (FChannel) {
            FPlugin = std::make_unique<TpsnxRFSPlugin>(FChannel.get());
            FRemoteFolder = shared->folder;
        }
    }
    // Stored last, since the lookups above still need db. The lower-case key is the one
    // GetDatabase searches, so it finds this connection and opens nothing itself.
    FDataBaseList[CertDataAlias.toLower()] = std::move(db);
    if (FDefaultAliasName.isEmpty())
        FDefaultAliasName = FAliasNames.first();
    return true;
}

// The plugin works on a plain pointer to the channel and therefore goes first. Server name, type
// and transport are kept for the next connection.
void TdmRemote::disconnect()
{
    FDataBaseList.clear();
    FAliasNames.clear();
    FDefaultAliasName.clear();
    FPlugin.reset();
    FChannel.reset();
    FRemoteFolder.clear();
    FConnected = false;
}

// The binary search needs FAliasNames sorted by this same comparison. TdmServer::AliasNames sorts
// that way, and the shared server's list has at most one name.
bool TdmRemote::hasAlias(const QString& alias) const
{
    const auto less = [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    };
    return std::binary_search(FAliasNames.begin(), FAliasNames.end(), alias, less);
}

TDbDatabase* TdmRemote::GetDatabase(const QString& alias)
{
    if (alias.isEmpty() || !FConnected)
        return nullptr;
    if (const auto it = FDataBaseList.find(alias.toLower()); it != FDataBaseList.end())
        return it->second.get();
    // A shared server has no further databases to open: its only one was stored on connecting.
    if (!hasAlias(alias) || FServerType != 0)
        return nullptr;
    auto db = OpenEmbeddedDatabase(GetDatabaseAbsPath(alias), &FLastError);
    if (!db)
        return nullptr;
    // Taken before the move, which leaves db empty.
    TDbDatabase* result = db.get();
    FDataBaseList[alias.toLower()] = std::move(db);
    return result;
}

// For a shared server this is the folder as that server names it, not necessarily a path on this
// machine; it is empty when there is no file channel.
QString TdmRemote::GetDatabaseAbsPath(const QString& alias) const
{
    if (!FConnected)
        return {};
    if (FServerType != 0)
        return hasAlias(alias) ? FRemoteFolder : QString();
    TdmServer* server = EmbeddedServer();
    return server ? server->AliasFolder(alias) : QString();
}

bool TdmRemote::OpenTable(TDbTable& table, const QString& tableName, bool readOnly,
                          const QString& indexFieldNames, const QString& alias)
{
    table.close();
    SetActive(true);
    TDbDatabase* db = GetDatabase(alias);
    if (!db) {
        FLastError = u"Alias : %1 does not exists"_s.arg(alias);
        return false;
    }
    table.setDatabase(db);
    if (table.open(tableName, indexFieldNames, readOnly))
        return true;
    // One repair round: rebuild the table's indexes and try again.
    if (!db->tableExists(tableName) ||
        !db->exec(u"REINDEX %1"_s.arg(TDbDatabase::quoted(tableName)))) {
        // Reports why the first open failed, not why the repair could not be done.
        FLastError = table.lastError();
        return false;
    }
    if (table.open(tableName, indexFieldNames, readOnly))
        return true;
    FLastError = table.lastError();
    return false;
}

// The caller owns the table, but the database under it still belongs to the session.
std::unique_ptr<TDbTable> TdmRemote::FullOpen(const QString& tableName, bool readOnly,
                                              const QString& indexFieldNames, const QString& alias)
{
    auto table = std::make_unique<TDbTable>();
    if (!OpenTable(*table, tableName, readOnly, indexFieldNames, alias))
        return nullptr;
    return table;
}

bool TdmRemote::TestOnExists(const QString& tableName, const QString& alias)
{
    SetActive(true);
    TDbDatabase* db = GetDatabase(alias);
    return db && db->tableExists(tableName);
}

std::unique_ptr<TDbQuery> TdmRemote::InitQuery(const QString& alias)
{
    SetActive(true);
    TDbDatabase* db = GetDatabase(alias);
    if (!db) {
        FLastError = u"Alias : %1 does not exists"_s.arg(alias);
        return nullptr;
    }
    return std::make_unique<TDbQuery>(*db);
}

std::unique_ptr<QIODevice> TdmRemote::CreateRemoteFileStream(const QString& alias,
                                                             const QString& fileName, quint32 mode)
{
    SetActive(true);
    if (!FPlugin || GetDatabaseAbsPath(alias).isEmpty())
        return nullptr;
    // The channel serves the alias's folder: names are given relative to it.
    if (mode != fmCreate) {
        // Opening needs an existing file, while creating skips the check. The call's own result (0
        // for success) and the answer in exists must both be good.
        bool exists = false;
        if (FPlugin->FileExists(fileName, exists) != 0 || !exists)
            return nullptr;
    }
    auto stream = std::make_unique<TpsnxRemoteFileStream>();
    if (!stream->CreateEx(FPlugin.get(), mode, fileName))
        return nullptr;
    return stream;
}
