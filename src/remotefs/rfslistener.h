#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

class QHostAddress;
class QIODevice;
class QLocalServer;
class QSslConfiguration;
class QTcpServer;
class TRfsServer;

// The listening sockets of a TRfsServer and their connections, one session each. Lives on
// the server's own thread; every method runs there.
class TRfsListener : public QObject
{
    Q_OBJECT
public:
    TRfsListener(TRfsServer& server, const QString& folder);
    ~TRfsListener() override;

    bool listenLocal(QString& error);
    bool listenTcp(QString& error);
    // A shared server: TLS on the given address and port; clients check its certificate and
    // then prove themselves with a token they read through their own database session.
    bool listenShared(const QHostAddress& address, quint16 port, const QByteArray& token,
                      const QSslConfiguration& tls, QString& error);
    quint16 tcpPort() const;
    // Ends every session and stops listening.
    void shutdown();

private:
    struct Connection
    {
        QByteArray buffer;
        quint32 session = 0;
    };

    void acceptLocal();
    void acceptTcp();
    void startSession(QIODevice* socket);
    void readFrames(QIODevice* socket);
    void drop(QIODevice* socket);

    TRfsServer& FServer;
    QString FFolder;
    std::unique_ptr<QLocalServer> FLocal;
    std::unique_ptr<QTcpServer> FTcp;
    QByteArray FToken;
    std::map<QIODevice*, Connection> FConnections;
};
