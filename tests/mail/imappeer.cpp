/*
 * Runs a small scripted IMAP server on a loopback socket. The constructor opens the listener and
 * starts a thread that accepts one client at a time, and each client's commands are answered line
 * by line until it logs out, disconnects or is hung up on. Both wait loops poll for at most 50 ms,
 * so the destructor's stop flag is soon seen.
 */
#include "imappeer.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void SendAll(int client, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a client that has gone into an error return; otherwise
        // SIGPIPE could end the whole test process.
        const ssize_t sent =
            ::send(client, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += sent;
    }
}

} // namespace

// Port 0 in the zeroed address lets the system pick a free one, which getsockname reads back. If a
// step fails, port() stays 0 and no thread starts.
ImapPeer::ImapPeer(QByteArray fetchAnswer, bool hangUp)
    : FAnswer(std::move(fetchAnswer)), FHangUp(hangUp)
{
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(FListen, 4) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { serve(); });
}

ImapPeer::~ImapPeer()
{
    FStop = true;
    // The thread polls and accepts on FListen, so it must end before the descriptor is closed.
    if (FThread.joinable())
        FThread.join();
    if (FListen >= 0)
        ::close(FListen);
}

QByteArray ImapPeer::fetches() const
{
    // Read once the client is done; the thread writes only while it talks.
    while (FBusy.load())
        std::this_thread::yield();
    return FFetches;
}

void ImapPeer::serve()
{
    while (!FStop) {
        pollfd listening{FListen, POLLIN, 0};
        if (::poll(&listening, 1, 50) <= 0)
            continue;
        const int client = ::accept(FListen, nullptr, nullptr);
        if (client < 0)
            continue;
        FBusy = true;
        talk(client);
        ::close(client);
        FBusy = false;
    }
}

void ImapPeer::talk(int client)
{
    SendAll(client, "* OK Scripted server ready\r\n");
    QByteArray received;
    while (!FStop) {
        // One recv may bring part of a line or several lines, so bytes after the first CRLF stay
        // buffered for the next round.
        const qsizetype end = received.indexOf("\r\n");
        if (end < 0) {
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0)
                continue;
            char chunk[4096];
            const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
            if (got <= 0)
                return;
            received.append(chunk, got);
            continue;
        }
        const QByteArray line = received.left(end);
        received.remove(0, end + 2);
        const QList<QByteArray> words = line.split(' ');
        // "F1 UID FETCH 11:14 BODY[]" gives tag F1 and command UID; value() yields an empty word
        // for a short line, which ends in BAD.
        const QByteArray tag = words.value(0);
        const QByteArray command = words.value(1).toUpper();
        if (command == "CAPABILITY") {
            SendAll(client, "* CAPABILITY IMAP4rev1\r\n" + tag + " OK Listed\r\n");
        } else if (command == "LOGIN") {
            SendAll(client, tag + " OK Logged in\r\n");
        } else if (command == "SELECT") {
            SendAll(client, "* 2 EXISTS\r\n* 0 RECENT\r\n" + tag + " OK [READ-WRITE] Selected\r\n");
        } else if (command == "UID") {
            FFetches += line + '\n';
            // replace() edits in place, so a copy keeps "TAG" in FAnswer for the next command's
            // tag.
            QByteArray answer = FAnswer;
            SendAll(client, answer.replace("TAG", tag));
            if (FHangUp)
                return;
        } else if (command == "LOGOUT") {
            SendAll(client, "* BYE Logging out\r\n" + tag + " OK Logged out\r\n");
            return;
        } else {
            SendAll(client, tag + " BAD Unknown command\r\n");
        }
    }
}
