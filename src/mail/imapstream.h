#pragma once

#include "mailbox.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// One message of a pipelined IMAP fetch as it arrived.
struct TImapFetched
{
    qint64 uid = 0;
    QByteArray raw;        // the whole message; empty when the server gave nothing
    bool tooLarge = false; // past the largest message taken: raw is empty, the bytes skipped
};

// How a pipelined fetch ended when it did not end well.
enum class TImapStreamEnd
{
    Complete,  // every command answered OK
    Cancelled, // the account's cancel flag: what was handed over is whole
    Broken     // no connection, a refusal, or an answer cut short or not understood
};

// Fetches the INBOX messages of uids over one connection with UID FETCH commands of many
// messages each, sent ahead of their answers, so that there is no round trip per message, and
// hands each message to take as soon as its bytes are in, in the server's order. A UID the server
// does not have is not handed. A message is held in memory only until take returns. The stall
// time-out counts from the last byte; the total time-out from the start of each message.
TImapStreamEnd StreamImapMessages(const TMailboxAccount& account, const QList<qint64>& uids,
                                  const std::function<void(TImapFetched&&)>& take, QString* error);
