#pragma once

#include "remotefs/rfschannel.h"

#include <QPointer>

// Requests handed straight to a server in this process: no socket at all.
class TRfsDirectChannel : public TRfsChannel
{
public:
    explicit TRfsDirectChannel(TRfsServer& server);
    ~TRfsDirectChannel() override;

    TRfsDirectChannel(const TRfsDirectChannel&) = delete;
    TRfsDirectChannel& operator=(const TRfsDirectChannel&) = delete;

    QByteArray request(const QByteArray& frame) override;
    bool isOpen() const override;
    quint32 sessionId() const override { return FSessionId; }
    int transport() const override { return RfsTransport::Direct; }

private:
    QPointer<TRfsServer> FServer;
    quint32 FSessionId = 0;
};
