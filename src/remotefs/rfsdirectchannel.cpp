/*
 * Holds one server session for its own lifetime and passes frames to the server as plain calls,
 * until the server stops or is destroyed.
 */
#include "remotefs/rfsdirectchannel.h"

#include "remotefs/rfsserver.h"

TRfsDirectChannel::TRfsDirectChannel(TRfsServer& server)
    : FServer(&server), FSessionId(server.beginSession())
{}

TRfsDirectChannel::~TRfsDirectChannel()
{
    if (FServer)
        FServer->endSession(FSessionId);
}

QByteArray TRfsDirectChannel::request(const QByteArray& frame)
{
    return isOpen() ? FServer->handleRequest(FSessionId, frame) : QByteArray();
}

bool TRfsDirectChannel::isOpen() const
{
    return FServer && FServer->isActive();
}
