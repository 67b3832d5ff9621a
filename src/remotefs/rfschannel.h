#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TRfsServer;

// Transport codes, tried in this order when any will do.
namespace RfsTransport {
inline constexpr int Any = -1;
inline constexpr int LocalSocket = 0;
inline constexpr int Tcp = 1;
inline constexpr int Direct = 2;
} // namespace RfsTransport

// Carries one request frame to the server and brings back its reply, synchronously. An empty
// reply means the channel failed; it is then closed for good.
class TRfsChannel
{
public:
    virtual ~TRfsChannel() = default;

    virtual QByteArray request(const QByteArray& frame) = 0;
    virtual bool isOpen() const = 0;
    // The server's number for this client's session.
    virtual quint32 sessionId() const = 0;
    virtual int transport() const = 0;
};

// A channel to the server whose files are in folder: the Unix-domain socket or the loopback
// port published there, or direct calls into inProcessServerForDirect. Transport -1 tries
// 0, 1 and 2 in that order. Null with the reason in error when none could be made.
std::unique_ptr<TRfsChannel> ConnectRfsChannel(int transportCode, const QString& folder,
                                               TRfsServer* inProcessServerForDirect,
                                               QString* error = nullptr);

// A channel to a shared server on another machine over TLS: the server must show the
// certificate whose SHA-256 fingerprint (hex) its database registered, and the client then
// proves itself with the token the database hands out to sessions. *untrusted tells a
// refusal of the server itself (another certificate, none registered) from a network fault.
std::unique_ptr<TRfsChannel> ConnectRfsShared(const QString& host, quint16 port,
                                              const QByteArray& token, const QString& fingerprint,
                                              QString* error = nullptr, bool* untrusted = nullptr);
