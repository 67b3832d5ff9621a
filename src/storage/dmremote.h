#pragma once

#include "dbdatabase.h"

#include <QIODevice>
#include <QStringList>

#include <map>
#include <memory>

class TDbQuery;
class TDbTable;
class TRfsChannel;
class TpsnxRFSPlugin;

// File open modes of the remote-file channel.
inline constexpr quint32 fmOpenReadShared = 64;
inline constexpr quint32 fmCreate = 65280;

// The client session: the embedded server of this process (server type 0) or a shared
// PostgreSQL server (type 1, its name a libpq connection string or service). Keeps the
// database of each alias once opened, and the remote-file channel of the session.
class TdmRemote
{
public:
    TdmRemote();
    ~TdmRemote();
    TdmRemote(const TdmRemote&) = delete;
    TdmRemote& operator=(const TdmRemote&) = delete;

    bool GetActive() const { return FConnected; }
    void SetActive(bool active);
    void SetServerName(const QString& name);
    void SetConnectionParams(int serverType, int transport, const QString& serverName);

    TDbDatabase* GetDatabase(const QString& alias);
    QString GetDatabaseAbsPath(const QString& alias) const;
    int GetDatabaseCount() const { return int(FDataBaseList.size()); }

    // Failures give false or none; the reason is in lastError().
    bool OpenTable(TDbTable& table, const QString& tableName, bool readOnly,
                   const QString& indexFieldNames, const QString& alias);
    std::unique_ptr<TDbTable> FullOpen(const QString& tableName, bool readOnly,
                                       const QString& indexFieldNames, const QString& alias);
    bool TestOnExists(const QString& tableName, const QString& alias);
    std::unique_ptr<TDbQuery> InitQuery(const QString& alias);
    std::unique_ptr<QIODevice> CreateRemoteFileStream(const QString& alias, const QString& fileName,
                                                      quint32 mode);
    TpsnxRFSPlugin* rfsPlugin() const { return FPlugin.get(); }
    QString lastError() const { return FLastError; }

    int FServerType = 0;
    int FTransportType = -1;
    QString FServerName;
    bool FConnected = false;
    bool FStartImmediate = false;
    int FConnectTimeout = TDbDatabase::DefaultConnectTimeout; // seconds, shared server
    // The last shared server tried answered but holds no certificate register.
    bool FServerWithoutRegister = false;
    // Why the shared server's file channel was refused (its certificate is not the one the
    // database registered, or none is), for the user; empty otherwise.
    QString FChannelRefused;
    QStringList FAliasNames;
    QString FDefaultAliasName;

private:
    bool connectLocal();
    bool connectRemote();
    void disconnect();
    bool hasAlias(const QString& alias) const;

    std::map<QString, std::unique_ptr<TDbDatabase>> FDataBaseList; // by lower-case alias
    std::unique_ptr<TRfsChannel> FChannel;
    std::unique_ptr<TpsnxRFSPlugin> FPlugin;
    QString FRemoteFolder; // the shared server's folder, as it names it
    QString FLastError;
};

// The one client session of the process.
TdmRemote& dmRemote();
