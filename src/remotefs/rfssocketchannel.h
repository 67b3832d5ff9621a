#pragma once

#include "remotefs/rfschannel.h"

#include <QIODevice>

#include <memory>

// A client's connection to the embedded server over the Unix-domain socket (0) or the
// loopback port (1), or to a shared server over TLS. Blocking: each request waits for its
// reply.
class TRfsSocketChannel : public TRfsChannel
{
public:
    static std::unique_ptr<TRfsSocketChannel> connectLocal(const QString& folder, QString& error);
    static std::unique_ptr<TRfsSocketChannel> connectTcp(const QString& folder, QString& error);
    // A shared server over TLS: accepted only when its certificate has the pinned SHA-256
    // fingerprint (hex); the token is sent after that check. *untrusted is set when the
    // server itself was refused.
    static std::unique_ptr<TRfsSocketChannel>
    connectShared(const QString& host, quint16 port, const QByteArray& token,
                  const QString& fingerprint, QString& error, bool* untrusted = nullptr);
    ~TRfsSocketChannel() override;

    QByteArray request(const QByteArray& frame) override;
    bool isOpen() const override;
    quint32 sessionId() const override { return FSessionId; }
    int transport() const override { return FTransport; }

private:
    static std::unique_ptr<TRfsSocketChannel> connectTcpTo(const QString& host, quint16 port,
                                                           const QByteArray& token, QString& error);
    static std::unique_ptr<TRfsSocketChannel> sendToken(std::unique_ptr<QIODevice> socket,
                                                        const QString& where,
                                                        const QByteArray& token, QString& error);
    TRfsSocketChannel(std::unique_ptr<QIODevice> socket, int transport);
    bool awaitHello(QString& error);
    void fail();

    std::unique_ptr<QIODevice> FSocket;
    int FTransport;
    quint32 FSessionId = 0;
    QByteArray FBuffer;
};
