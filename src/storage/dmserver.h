#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TRfsServer;

// [alias, folder relative to the program folder] pairs; the program uses one.
using TAliasList = QList<QStringList>;

// The embedded server's name, as the settings and the server list know it.
inline const QString AppServerName = QStringLiteral("tarvo_AppServer");

// The embedded database server: the certificate database of each alias in its folder (the
// engine runs in this process), and the remote-file channel that serves those folders over
// the selected transport (0 owner-only local socket, 1 loopback TCP for this user's
// sessions, 2 direct calls). It is never reachable from other machines.
class TdmServer
{
public:
    TdmServer();
    virtual ~TdmServer();
    TdmServer(const TdmServer&) = delete;
    TdmServer& operator=(const TdmServer&) = delete;

    bool GetActive() const;
    void SetActive(bool active);
    // Ignored while active; otherwise selects the transport (-1: the first that listens)
    // and, with FStartImmediate, starts the server.
    void SetTransportMode(int transport);
    void SetAliasAndPath(const TAliasList& aliases);
    int GetSessionCount() const;

    // Alias names sorted ignoring case, and their absolute folders.
    QStringList AliasNames() const;
    QString AliasFolder(const QString& alias) const;
    TRfsServer* rfsServer() const { return FRfs.get(); }

    using Factory = std::function<std::unique_ptr<TdmServer>()>;
    // Replaces the class GetServer makes (tests use this to make servers that fail).
    static void RegisterClassRef(Factory factory);
    static std::unique_ptr<TdmServer> Make();

    int FSelectedTransport = -1;
    bool FStartImmediate = true;

protected:
    // Starts the remote-file channel on one transport (0, 1 or 2).
    virtual bool listen(int transport);
    // The remote-file channel's folder: the first alias's folder.
    QString channelFolder() const;

    QList<QPair<QString, QString>> FAliases; // alias, absolute folder
    std::unique_ptr<TRfsServer> FRfs;
};
