/*
 * Opens client connections to a remote file server and exchanges frames over them, one request and
 * one reply at a time. Each connect function hands a connected socket to a channel, and the caller
 * gets that channel only after awaitHello has read the server's hello and taken the session id
 * from it. TCP and TLS send the token before the hello; the local socket relies on the ownership
 * of its path instead. A failed hello or exchange ends in fail(), which drops the socket for good,
 * so a broken channel is replaced by connecting again, not reopened.
 */
#include "remotefs/rfssocketchannel.h"

#include "remotefs/rfsdirectchannel.h"
#include "remotefs/rfsmessage.h"
#include "remotefs/rfsserver.h"
#include "remotefs/rfstls.h"
#include "remotefs/rfswire.h"

#include <QHostAddress>
#include <QLocalSocket>
#include <QSslSocket>
#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

TRfsSocketChannel::TRfsSocketChannel(std::unique_ptr<QIODevice> socket, int transport)
    : FSocket(std::move(socket)), FTransport(transport)
{}

TRfsSocketChannel::~TRfsSocketChannel()
{
    fail();
}

std::unique_ptr<TRfsSocketChannel> TRfsSocketChannel::connectLocal(const QString& folder,
                                                                   QString& error)
{
    const QString path = RfsWire::socketPath(folder);
    // Only a socket of this user is this user's server.
    if (!RfsWire::ownedPrivately(path)) {
        error = u"Local socket %1 is missing or not private to this user"_s.arg(path);
        return {};
    }
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    if (!socket->waitForConnected(RfsWire::WaitMs)) {
        error = u"Local socket %1: %2"_s.arg(path, socket->errorString());
        return {};
    }
    // The channel owns the socket from here, so every later return closes it. The constructor is
    // private, which rules out std::make_unique.
    std::unique_ptr<TRfsSocketChannel> channel(
        new TRfsSocketChannel(std::move(socket), RfsTransport::LocalSocket));
    if (!channel->awaitHello(error))
        return {};
    return channel;
}

std::unique_ptr<TRfsSocketChannel> TRfsSocketChannel::connectTcp(const QString& folder,
                                                                 QString& error)
{
    quint16 port = 0;
    QByteArray token;
    if (!RfsWire::readTokenFile(folder, port, token, error))
        return {};
    // The token file supplies only the port and the token; the host is fixed to loopback.
    return connectTcpTo(QHostAddress(QHostAddress::LocalHost).toString(), port, token, error);
}

std::unique_ptr<TRfsSocketChannel> TRfsSocketChannel::connectTcpTo(const QString& host,
                                                                   quint16 port,
                                                                   const QByteArray& token,
                                                                   QString& error)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(host, port);
    if (!socket->waitForConnected(RfsWire::WaitMs)) {
        error = u"TCP %1:%2: %3"_s.arg(host).arg(port).arg(socket->errorString());
        return {};
    }
    return sendToken(std::move(socket), u"TCP %1:%2"_s.arg(host).arg(port), token, error);
}

std::unique_ptr<TRfsSocketChannel>
TRfsSocketChannel::connectShared(const QString& host, quint16 port, const QByteArray& token,
                                 const QString& fingerprint, QString& error, bool* untrusted)
{
    if (untrusted)
        *untrusted = false;
    // Without a registered fingerprint no connection is attempted, and the refusal counts as
    // untrusted, not as a network failure.
    if (fingerprint.isEmpty()) {
        if (untrusted)
            *untrusted = true;
        error = RfsTls::noFingerprintText(host, port);
        return {};
    }
    if (!QSslSocket::supportsSsl()) {
        error = u"TLS %1:%2: TLS is not available"_s.arg(host).arg(port);
        return {};
    }
    auto socket = std::make_unique<QSslSocket>();
    socket->setSslConfiguration(RfsTls::clientConfiguration());
    socket->connectToHostEncrypted(host, port);
    // Covers both the TCP connect and the TLS handshake. A failure here leaves *untrusted false,
    // so the caller can tell an unreachable server from a refused one.
    if (!socket->waitForEncrypted(RfsWire::WaitMs)) {
        error = u"TLS %1:%2: %3"_s.arg(host).arg(port).arg(socket->errorString());
        return {};
    }
    // Exactly the certificate the database registered; any other is refused before the
    // token leaves this machine.
    const QString presented = RfsTls::fingerprint(socket->peerCertificate());
    // Only the registered text is trimmed and lower-cased ("AB12 " is compared as "ab12"), so
    // RfsTls::fingerprint has to return lower-case hex.
    if (!RfsWire::sameToken(presented.toLatin1(), fingerprint.trimmed().toLower().toLatin1())) {
        socket->abort();
        if (untrusted)
            *untrusted = true;
        error = RfsTls::pinMismatchText(host, port);
        return {};
    }
    return sendToken(std::move(socket), u"TLS %1:%2"_s.arg(host).arg(port), token, error);
}

std::unique_ptr<TRfsSocketChannel> TRfsSocketChannel::sendToken(std::unique_ptr<QIODevice> socket,
                                                                const QString& where,
                                                                const QByteArray& token,
                                                                QString& error)
{
    // Taken before the move, which leaves `socket` null. The device itself stays where it is and
    // lives as long as the channel.
    QIODevice& device = *socket;
    // TLS connections come through here too, so transport() reports Tcp for them as well.
    std::unique_ptr<TRfsSocketChannel> channel(
        new TRfsSocketChannel(std::move(socket), RfsTransport::Tcp));
    if (!RfsWire::writeFrame(device, token)) {
        error = u"%1: the token could not be sent"_s.arg(where);
        return {};
    }
    if (!channel->awaitHello(error))
        return {};
    return channel;
}

bool TRfsSocketChannel::awaitHello(QString& error)
{
    QByteArray frame;
    // Reads through FBuffer, as request does, but with a limit of 4 in place of
    // RfsLimits::MaxFrame. A missing, unreadable or malformed hello all give the same error text.
    if (!RfsWire::readFrame(*FSocket, FBuffer, frame, 4) ||
        !RfsWire::readHello(frame, FSessionId)) {
        error = u"The server refused the connection"_s;
        fail();
        return false;
    }
    return true;
}

// Null FSocket is the closed state, so repeated calls, including the destructor's, do nothing.
// FBuffer is emptied with the socket because its bytes belong to that connection; FSessionId keeps
// its last value.
void TRfsSocketChannel::fail()
{
    if (!FSocket)
        return;
    // abort() drops the connection at once, without waiting for unsent bytes. QSslSocket derives
    // from QTcpSocket, so the second cast also covers TLS.
    if (auto* local = qobject_cast<QLocalSocket*>(FSocket.get()))
        local->abort();
    else if (auto* tcp = qobject_cast<QTcpSocket*>(FSocket.get()))
        tcp->abort();
    FSocket.reset();
    FBuffer.clear();
}

bool TRfsSocketChannel::isOpen() const
{
    if (!FSocket)
        return false;
    // This is the state Qt last saw: true does not promise that the next request gets through.
    if (auto* local = qobject_cast<QLocalSocket*>(FSocket.get()))
        return local->state() == QLocalSocket::ConnectedState;
    const auto* tcp = qobject_cast<QTcpSocket*>(FSocket.get());
    return tcp && tcp->state() == QAbstractSocket::ConnectedState;
}

QByteArray TRfsSocketChannel::request(const QByteArray& frame)
{
    QByteArray reply;
    // isOpen() comes first because it guards the dereference of FSocket. Any failure closes the
    // channel: a reply arriving late would otherwise be taken for the answer to the next request.
    // The caller sees the failure as an empty array.
    if (!isOpen() || !RfsWire::writeFrame(*FSocket, frame) ||
        !RfsWire::readFrame(*FSocket, FBuffer, reply, RfsLimits::MaxFrame)) {
        fail();
        return {};
    }
    return reply;
}

std::unique_ptr<TRfsChannel> ConnectRfsChannel(int transportCode, const QString& folder,
                                               TRfsServer* inProcessServerForDirect, QString* error)
{
    QString reasons;
    // Any tries the transports in ascending code order and collects a reason from each failure; a
    // specific code, such as 1 for TCP, runs just its own pass. New transports must keep their
    // codes within this range to be tried.
    for (int code = RfsTransport::LocalSocket; code <= RfsTransport::Direct; ++code) {
        if (transportCode != RfsTransport::Any && transportCode != code)
            continue;
        QString reason;
        std::unique_ptr<TRfsChannel> channel;
        if (code == RfsTransport::LocalSocket)
            channel = TRfsSocketChannel::connectLocal(folder, reason);
        else if (code == RfsTransport::Tcp)
            channel = TRfsSocketChannel::connectTcp(folder, reason);
        else if (inProcessServerForDirect && inProcessServerForDirect->isActive())
            channel = std::make_unique<TRfsDirectChannel>(*inProcessServerForDirect);
        else
            reason = u"No server in this process"_s;
        // The first channel wins. Reasons from earlier attempts are dropped and *error stays
        // untouched.
        if (channel)
            return channel;
        reasons += reason + u'\n';
    }
    // A code above Direct matches no pass and would otherwise leave the error text empty.
    if (transportCode < RfsTransport::Any || transportCode > RfsTransport::Direct)
        reasons = u"Unknown transport %1"_s.arg(transportCode);
    if (error)
        *error = reasons.trimmed();
    return {};
}

std::unique_ptr<TRfsChannel> ConnectRfsShared(const QString& host, quint16 port,
                                              const QByteArray& token, const QString& fingerprint,
                                              QString* error, bool* untrusted)
{
    QString reason;
    auto channel =
        TRfsSocketChannel::connectShared(host, port, token, fingerprint, reason, untrusted);
    // *error is written only on failure, while *untrusted, if given, is reset on every call.
    if (!channel && error)
        *error = reason;
    return channel;
}
