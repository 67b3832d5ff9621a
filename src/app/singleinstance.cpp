#include "singleinstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QUrl>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcInstance, "plemo.instance")
constexpr int ConnectWaitMs = 2000;
const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");
// "open " and the file's absolute path, percent-encoded so that any name fits on the line.
const QByteArray OpenRequest = QByteArrayLiteral("open ");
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

bool TSingleInstance::Acquire(const QString& openFile)
{
    if (FServer)
        return true;
    if (notifyRunning(openFile))
        return false;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(ServerName())) {
        // A socket left behind by a crashed copy: nobody answered on it, so take it over.
        QLocalServer::removeServer(ServerName());
        if (!server->listen(ServerName())) {
            delete server;
            return !notifyRunning(openFile);
        }
    }
    FServer = server;
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::acceptConnections);
    return true;
}

bool TSingleInstance::notifyRunning(const QString& openFile)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(ConnectWaitMs))
        return false;
    socket.write(openFile.isEmpty() ? RaiseRequest
                                    : OpenRequest + QUrl::toPercentEncoding(openFile) + '\n');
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
            const QByteArray line = socket->readLine();
            if (line == RaiseRequest || line.startsWith(OpenRequest)) {
                qCInfo(lcInstance, "another start asked for the window");
                Q_EMIT activationRequested();
                socket->write("ok\n");
                socket->flush();
            }
            if (line.startsWith(OpenRequest) && line.endsWith('\n')) {
                const QString path = QUrl::fromPercentEncoding(
                    line.mid(OpenRequest.size(), line.size() - OpenRequest.size() - 1));
                qCInfo(lcInstance, "another start asked to open a file");
                Q_EMIT fileOpenRequested(path);
            }
        });
    }
}
