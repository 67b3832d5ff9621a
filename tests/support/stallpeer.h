#pragma once

#include <atomic>
#include <thread>

// A TCP peer on loopback that misbehaves on purpose: it accepts and never answers, or it
// answers every request with an HTTP 200 whose body never ends. Runs on a thread of its own
// until it goes.
class StallPeer
{
public:
    enum class Mode
    {
        Silent,
        EndlessHttp
    };
    explicit StallPeer(Mode mode);
    ~StallPeer();
    StallPeer(const StallPeer&) = delete;
    StallPeer& operator=(const StallPeer&) = delete;

    int port() const { return FPort; }
    int accepted() const { return FAccepted.load(); }

private:
    void serve();

    Mode FMode;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FAccepted{0};
    std::thread FThread;
};
