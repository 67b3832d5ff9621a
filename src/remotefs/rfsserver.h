#pragma once

#include "remotefs/rfscmdhandler.h"
#include "remotefs/rfsserverplugin.h"

#include <QObject>
#include <QThread>

#include <atomic>

class QHostAddress;
class QSslConfiguration;
class TRfsListener;

// The embedded server of the remote files for one database folder. Its sockets live on a
// thread of their own, so that a client in this process may wait for its replies.
class TRfsServer : public QObject
{
    Q_OBJECT
public:
    explicit TRfsServer(const QString& folder, QObject* parent = nullptr);
    ~TRfsServer() override;

    // Transport 0, 1 or 2, or -1 for the first of them that listens. False when none does.
    bool start(int transportCode = -1);
    // The shared server beside a PostgreSQL server: TLS on an address and port (0 picks one)
    // with the server's own identity, open to clients that send the token. False when it
    // cannot listen.
    bool startShared(const QHostAddress& address, quint16 port, const QByteArray& token,
                     const QSslConfiguration& tls);
    // The TCP port listening, 0 when none.
    quint16 tcpPort() const;
    void stop();
    bool isActive() const { return FSelected.load() >= 0; }
    // The transport listening, -1 when none.
    int selectedTransport() const { return FSelected.load(); }
    int sessionCount() const { return FSessions.load(); }
    QString folder() const { return FFolder; }
    // Why the last start failed, one line per transport tried.
    QString errorString() const { return FError; }

    TpsnxServerRFSPlugin& plugin() { return FPlugin; }

    // Sessions for the transports and direct channels; safe from any thread.
    quint32 beginSession();
    QByteArray handleRequest(quint32 sessionId, QByteArrayView frame);
    void endSession(quint32 sessionId);

private:
    bool listenOn(int transportCode, QString& error);
    void stopListener();

    QString FFolder;
    TpsnxServerRFSPlugin FPlugin;
    TpsnxRFSPluginCmdHandler FHandler{FPlugin};
    std::atomic<quint32> FLastSession{0};
    std::atomic<int> FSessions{0};
    QThread FThread;
    TRfsListener* FListener = nullptr;
    std::atomic<int> FSelected{-1};
    QString FError;
};
