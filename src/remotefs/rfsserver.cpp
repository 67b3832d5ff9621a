/*
 * Runs the listener on a thread of its own and passes request frames to the command handler. The
 * listener is created here, moved to FThread and from then on called through blocking queued
 * calls, so none of the methods that do this may be called on that thread: it would wait for
 * itself. Starting activates the plugin, then the thread and the sockets; stopping ends the
 * sockets, the thread, the listener and then the plugin. FSelected is the one sign of being active
 * and is set last on success.
 */
#include "remotefs/rfsserver.h"

#include "remotefs/rfschannel.h"
#include "remotefs/rfserrors.h"
#include "remotefs/rfslistener.h"
#include "remotefs/rfsmessage.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaObject>

using namespace Qt::Literals::StringLiterals;

TRfsServer::TRfsServer(const QString& folder, QObject* parent) : QObject(parent), FFolder(folder)
{
    FPlugin.setDefaultDirectory(folder);
    FThread.setObjectName(u"plemo-rfs"_s);
}

TRfsServer::~TRfsServer()
{
    // Has to happen before the members go, because destroying a QThread that still runs ends the
    // program.
    stop();
}

bool TRfsServer::start(int transportCode)
{
    if (isActive())
        return true;
    FError.clear();
    if (transportCode < RfsTransport::Any || transportCode > RfsTransport::Direct) {
        FError = u"Unknown transport %1"_s.arg(transportCode);
        return false;
    }
    // Active before any socket listens, or the first request of a quick client would be refused by
    // handleRequest().
    FPlugin.setActive(true);
    for (int code = RfsTransport::LocalSocket; code <= RfsTransport::Direct; ++code) {
        if (transportCode != RfsTransport::Any && transportCode != code)
            continue;
        QString error;
        if (listenOn(code, error)) {
            FSelected = code;
            return true;
        }
        // Kept even if a later transport succeeds, so errorString() may hold text after a
        // successful start. With Any, Direct comes last and cannot fail.
        FError += error + u'\n';
    }
    // Only after the last try: a listener set up for one transport is used again for the next.
    stopListener();
    FPlugin.setActive(false);
    return false;
}

bool TRfsServer::startShared(const QHostAddress& address, quint16 port, const QByteArray& token,
                             const QSslConfiguration& tls)
{
    if (isActive())
        return true;
    FError.clear();
    if (!QCoreApplication::instance()) {
        FError = u"The shared server needs a QCoreApplication"_s;
        return false;
    }
    FPlugin.setActive(true);
    if (!FListener) {
        FThread.start();
        FListener = new TRfsListener(*this, FFolder);
        FListener->moveToThread(&FThread);
    }
    bool listening = false;
    // The lambda may refer to locals and write FError because this thread waits until it has
    // finished.
    QMetaObject::invokeMethod(
        FListener, [&] { listening = FListener->listenShared(address, port, token, tls, FError); },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        stopListener();
        FPlugin.setActive(false);
        return false;
    }
    FSelected = RfsTransport::Tcp;
    return true;
}

quint16 TRfsServer::tcpPort() const
{
    quint16 port = 0;
    if (FListener)
        QMetaObject::invokeMethod(
            FListener, [&] { port = FListener->tcpPort(); }, Qt::BlockingQueuedConnection);
    return port;
}

bool TRfsServer::listenOn(int transportCode, QString& error)
{
    // Needs neither socket nor thread: its callers use the session methods in this process.
    if (transportCode == RfsTransport::Direct)
        return true;
    // The socket thread runs an event loop, which Qt only allows with an application object.
    if (!QCoreApplication::instance()) {
        error = u"Transport %1 needs a QCoreApplication"_s.arg(transportCode);
        return false;
    }
    if (!FListener) {
        FThread.start();
        FListener = new TRfsListener(*this, FFolder);
        FListener->moveToThread(&FThread);
    }
    bool listening = false;
    QMetaObject::invokeMethod(
        FListener,
        [&] {
            listening = transportCode == RfsTransport::LocalSocket ? FListener->listenLocal(error)
                                                                   : FListener->listenTcp(error);
        },
        Qt::BlockingQueuedConnection);
    return listening;
}

void TRfsServer::stopListener()
{
    if (!FListener)
        return;
    // The sockets live on that thread and must be closed there, while its event loop still runs;
    // quit() would end the loop before the call was served.
    QMetaObject::invokeMethod(
        FListener, [this] { FListener->shutdown(); }, Qt::BlockingQueuedConnection);
    FThread.quit();
    FThread.wait();
    // Its thread has ended and it owns nothing that still runs there.
    delete FListener;
    FListener = nullptr;
}

void TRfsServer::stop()
{
    stopListener();
    FPlugin.setActive(false);
    FSelected = -1;
}

quint32 TRfsServer::beginSession()
{
    FSessions.fetch_add(1);
    // The first session gets 1, which leaves 0 for the plugin's own calls without a session.
    return FLastSession.fetch_add(1) + 1;
}

QByteArray TRfsServer::handleRequest(quint32 sessionId, QByteArrayView frame)
{
    if (!FPlugin.isActive()) {
        quint32 number = 0;
        // If even the number cannot be read it stays 0; otherwise the refusal carries it so that
        // the client can match the reply.
        TRfsReader(frame).header(number);
        return TRfsWriter::reply(number, RfsError::UnexpectedNetError).frame();
    }
    return FHandler.handle(sessionId, frame);
}

void TRfsServer::endSession(quint32 sessionId)
{
    FHandler.sessionEnded(sessionId);
    // Counted out last, so sessionCount() includes a session until the handler is done with it.
    FSessions.fetch_sub(1);
}
