#pragma once

#include <QByteArray>

#include <atomic>
#include <thread>

// An IMAP server on loopback that answers the login and SELECT as a server does and every
// UID FETCH with a fixed text ("TAG" in it becomes the command's tag), then hangs up when told
// to: the broken answers a real server does not give. Serves one connection at a time on a
// thread of its own until it goes.
class ImapPeer
{
public:
    ImapPeer(QByteArray fetchAnswer, bool hangUp);
    ~ImapPeer();
    ImapPeer(const ImapPeer&) = delete;
    ImapPeer& operator=(const ImapPeer&) = delete;

    int port() const { return FPort; }
    // The UID FETCH commands received, one a line.
    QByteArray fetches() const;

private:
    void serve();
    void talk(int client);

    QByteArray FAnswer;
    bool FHangUp;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    QByteArray FFetches;
    mutable std::atomic<bool> FBusy{false};
    std::thread FThread;
};
