/*
 * Listens on a loopback port and serves it from one background thread that accepts clients and, in
 * EndlessHttp mode, keeps sending them filler. The constructor sets the port before it starts the
 * thread; after that the owner and the thread share only the atomic stop flag and the accepted
 * count. The destructor stops the thread before it closes the listening socket.
 */
#include "stallpeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

StallPeer::StallPeer(Mode mode) : FMode(mode)
{
    FListen = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one and getsockname() reads it back. If a step
    // fails, port() stays 0 and no thread is started.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (FListen < 0 || bind(FListen, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(FListen, 8) != 0 ||
        getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { serve(); });
}

StallPeer::~StallPeer()
{
    FStop = true;
    if (FThread.joinable())
        FThread.join();
    if (FListen >= 0)
        close(FListen);
}

void StallPeer::serve()
{
    std::vector<int> clients;
    const char header[] = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<a>";
    const std::vector<char> filler(64 * 1024, 'x');
    while (!FStop) {
        pollfd listening{FListen, POLLIN, 0};
        // The 50 ms limit bounds how long a stop request goes unnoticed and also paces the filler.
        if (poll(&listening, 1, 50) > 0) {
            const int client = accept(FListen, nullptr, nullptr);
            if (client >= 0) {
                ++FAccepted;
                clients.push_back(client);
                if (FMode == Mode::EndlessHttp)
                    (void)send(client, header, std::strlen(header), MSG_NOSIGNAL);
            }
        }
        if (FMode != Mode::EndlessHttp)
            continue;
        for (int& client : clients) {
            if (client < 0)
                continue;
            char drain[4096];
            (void)recv(client, drain, sizeof drain, MSG_DONTWAIT);
            // A full send buffer (EAGAIN) is normal with a slow reader, and the client is kept.
            // Another error ends the connection, and -1 keeps its descriptor from being used or
            // closed again.
            if (send(client, filler.data(), filler.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                errno != EAGAIN && errno != EWOULDBLOCK) {
                close(client);
                client = -1;
            }
        }
    }
    for (const int client : clients)
        if (client >= 0)
            close(client);
}
