#pragma once

#include <QString>
#include <QStringList>

struct TMailParams;

// Whose messages count as customs replies: the built-in customs mailboxes and no-reply
// sender, the reception mailboxes of the setting CustomsMailboxes/Reception, and the user's
// own MailTo address.
QStringList ReplySenders(const TMailParams& params);

// True when the message's sender address is one of the senders, compared as whole addresses
// (an "smtp:" prefix and letter case aside). The display name never counts: anyone can write
// a customs address there.
bool SenderMatches(const QStringList& senders, const QString& fromName, const QString& fromAddr);
