/*
 * Accepts connections on a Unix-domain socket, a loopback TCP port or a TLS port and feeds their
 * frames to the server. A local peer gets its session on connecting, once its user has been
 * checked; a TCP peer must send the token as its first frame. From then on readFrames answers
 * requests in order of arrival. FConnections holds the bytes not yet handled and the session
 * number of each socket, with 0 for no session yet. Both TCP variants use FTcp and FToken, so the
 * later call replaces the earlier.
 */
#include "remotefs/rfslistener.h"

#include "remotefs/rfsmessage.h"
#include "remotefs/rfsserver.h"
#include "remotefs/rfswire.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

TRfsListener::TRfsListener(TRfsServer& server, const QString& folder)
    : FServer(server), FFolder(folder)
{}

TRfsListener::~TRfsListener() = default;

bool TRfsListener::listenLocal(QString& error)
{
    const QString path = RfsWire::socketPath(FFolder);
    if (QFile::exists(path)) {
        // A live server of another process keeps its socket; a dead one's is only a file.
        QLocalSocket probe;
        probe.connectToServer(path);
        // Only a connection shows that a server is alive. Without one within 1000 ms the file
        // counts as left over and is removed.
        if (probe.waitForConnected(1000)) {
            error = u"%1 is in use by another server"_s.arg(path);
            return false;
        }
        QLocalServer::removeServer(path);
    }
    auto server = std::make_unique<QLocalServer>();
    // Bound in a private folder and moved in place, so no one else can ever connect.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        error = u"Local socket %1: %2"_s.arg(path, server->errorString());
        return false;
    }
    // Mode 0600 leaves reading and writing to the owner alone. On failure the server object closes
    // as it goes out of scope.
    if (::chmod(QFile::encodeName(path).constData(), 0600) != 0 || !RfsWire::ownedPrivately(path)) {
        error = u"Local socket %1 could not be made private"_s.arg(path);
        return false;
    }
    connect(server.get(), &QLocalServer::newConnection, this, &TRfsListener::acceptLocal);
    FLocal = std::move(server);
    return true;
}

bool TRfsListener::listenTcp(QString& error)
{
    auto server = std::make_unique<QTcpServer>();
    // Port 0 lets the system pick a free port, so the token file can be written only after listen,
    // when the port is known.
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        error = u"TCP: %1"_s.arg(server->errorString());
        return false;
    }
    QByteArray token(RfsWire::TokenSize, Qt::Uninitialized);
    // fillRange counts 32-bit words, so a 32-byte token would take 8. TokenSize has to be a
    // multiple of 4, or the last bytes would stay unset.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()),
                                          token.size() / qsizetype(sizeof(quint32)));
    if (!RfsWire::writeTokenFile(FFolder, server->serverPort(), token, error))
        return false;
    connect(server.get(), &QTcpServer::newConnection, this, &TRfsListener::acceptTcp);
    FToken = token;
    FTcp = std::move(server);
    return true;
}

bool TRfsListener::listenShared(const QHostAddress& address, quint16 port, const QByteArray& token,
                                const QSslConfiguration& tls, QString& error)
{
    if (token.size() != RfsWire::TokenSize) {
        error = u"TCP: the token must be %1 bytes"_s.arg(RfsWire::TokenSize);
        return false;
    }
    if (tls.localCertificate().isNull() || tls.privateKey().isNull()) {
        error = u"TCP: the shared server needs its key and certificate"_s;
        return false;
    }
    if (!QSslSocket::supportsSsl()) {
        error = u"TCP: TLS is not available (%1)"_s.arg(QSslSocket::activeBackend());
        return false;
    }
    // Sockets come out of the server only once their handshake is done.
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    if (!server->listen(address, port)) {
        error = u"TCP %1:%2: %3"_s.arg(address.toString()).arg(port).arg(server->errorString());
        return false;
    }
    // newConnection comes before the handshake; the socket is pending only after it.
    connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, &TRfsListener::acceptTcp);
    FToken = token;
    FTcp = std::move(server);
    return true;
}

quint16 TRfsListener::tcpPort() const
{
    return FTcp ? FTcp->serverPort() : 0;
}

void TRfsListener::acceptLocal()
{
    // One signal may stand for several waiting connections, so the loop runs until none is left.
    while (QLocalSocket* socket = FLocal->nextPendingConnection()) {
        socket->setParent(this);
        if (!RfsWire::peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        FConnections.emplace(socket, Connection{});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrames(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        startSession(socket);
    }
}

void TRfsListener::acceptTcp()
{
    while (QTcpSocket* socket = FTcp->nextPendingConnection()) {
        socket->setParent(this);
        // Requests and replies alternate: small frames go out at once.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // No session until the token has come.
        FConnections.emplace(socket, Connection{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrames(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        // Bytes that came before readyRead was connected may raise no further signal, so they are
        // read now. This can drop the socket, so nothing may use it afterwards.
        if (socket->bytesAvailable() > 0)
            readFrames(socket);
    }
}

// beginSession must not return 0 here, because readFrames takes 0 as a connection still waiting
// for its token.
void TRfsListener::startSession(QIODevice* socket)
{
    const quint32 session = FServer.beginSession();
    FConnections[socket].session = session;
    socket->write(RfsWire::pack(RfsWire::hello(session)));
}

void TRfsListener::readFrames(QIODevice* socket)
{
    auto it = FConnections.find(socket);
    if (it == FConnections.end())
        return;
    it->second.buffer.append(socket->readAll());
    for (;;) {
        Connection& connection = it->second;
        // Worked out anew for each frame, since startSession changes it in mid-loop: requests may
        // already follow the token in the same buffer.
        const bool trusted = connection.session != 0;
        const qsizetype maxLength = trusted ? RfsLimits::MaxFrame : RfsWire::TokenSize;
        QByteArray frame;
        const RfsWire::Take taken = RfsWire::take(connection.buffer, frame, maxLength);
        if (taken == RfsWire::Take::NeedMore)
            return;
        if (taken == RfsWire::Take::Broken) {
            // drop erases the entry that it and connection refer to, so the loop has to end here.
            drop(socket);
            return;
        }
        if (!trusted) {
            if (!RfsWire::sameToken(frame, FToken)) {
                drop(socket);
                return;
            }
            startSession(socket);
            continue;
        }
        socket->write(RfsWire::pack(FServer.handleRequest(connection.session, frame)));
    }
}

void TRfsListener::drop(QIODevice* socket)
{
    const auto it = FConnections.find(socket);
    if (it == FConnections.end())
        return;
    const quint32 session = it->second.session;
    // The entry goes and the signals are cut before abort, which can emit disconnected and would
    // otherwise lead back here. The session number is copied out first because it lives in the
    // entry.
    FConnections.erase(it);
    socket->disconnect(this);
    if (auto* local = qobject_cast<QLocalSocket*>(socket))
        local->abort();
    else if (auto* tcp = qobject_cast<QTcpSocket*>(socket))
        tcp->abort();
    // Deferred, because drop can run inside a signal of this very socket.
    socket->deleteLater();
    if (session != 0)
        FServer.endSession(session);
}

void TRfsListener::shutdown()
{
    while (!FConnections.empty()) {
        QIODevice* socket = FConnections.begin()->first;
        drop(socket);
        // The deletion scheduled by drop needs a running event loop. Deleting now does not wait
        // for one, and Qt discards the scheduled deletion.
        delete socket;
    }
    if (FTcp) {
        FTcp.reset();
        QFile::remove(RfsWire::tokenPath(FFolder));
    }
    FLocal.reset();
}
