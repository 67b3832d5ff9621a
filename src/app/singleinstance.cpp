#include "singleinstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcInstance, "plemo.instance")
constexpr int ConnectWaitMs = 2000;
const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");
} // namespace

TSingleInstance::TSingleInstance(QObject* parent) : QObject(parent) {}

TSingleInstance::~TSingleInstance()
{
    if (FServer)
        FServer->close();
}

QString TSingleInstance::ServerName()
{
    // The uid keeps users apart even when user names are not in the environment.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return u"plemo-%1-%2"_s.arg(user).arg(::getuid());
}

bool TSingleInstance::Acquire()
{
    if (FServer)
        return true;
    if (notifyRunning())
        return false;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(ServerName())) {
        // A socket left behind by a crashed copy: nobody answered on it, so take it over.
        QLocalServer::removeServer(ServerName());
        if (!server->listen(ServerName())) {
            delete server;
            return !notifyRunning();
        }
    }
    FServer = server;
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::acceptConnections);
    return true;
}

bool TSingleInstance::notifyRunning()
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(ConnectWaitMs))
        return false;
    socket.write(RaiseRequest);
    socket.waitForBytesWritten(ConnectWaitMs);
    // Wait for the answer so the first copy has seen the request before we leave.
    socket.waitForReadyRead(ConnectWaitMs);
    socket.disconnectFromServer();
    return true;
}

void TSingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == RaiseRequest) {
                qCInfo(lcInstance, "another start asked for the window");
                Q_EMIT activationRequested();
                socket->write("ok\n");
                socket->flush();
            }
        });
    }
}
