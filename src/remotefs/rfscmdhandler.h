#pragma once

#include <QByteArray>
#include <QByteArrayView>

class TpsnxServerRFSPlugin;

// Turns one request frame of a session into the server plugin's call and its reply frame.
// Frames come from outside: anything that is not a well-formed request gets an error reply.
class TpsnxRFSPluginCmdHandler
{
public:
    explicit TpsnxRFSPluginCmdHandler(TpsnxServerRFSPlugin& plugin) : FPlugin(plugin) {}

    QByteArray handle(quint32 sessionId, QByteArrayView request);
    // The session is gone: close what it left open.
    void sessionEnded(quint32 sessionId);

private:
    TpsnxServerRFSPlugin& FPlugin;
};
