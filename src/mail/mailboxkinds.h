#pragma once

#include "mailbox.h"
#include "mailmessage.h"
#include "replysenders.h"

#include <functional>
#include <optional>

// The mailbox operations of each kind of account; mailbox.cpp picks one. Each gets a
// non-empty sender list and a valid account of its kind.

// A listed message from its headers; id is what fetching and deleting take.
TEDSMailMessage ListedMessage(const TMailHeaders& headers, const QString& id);

// The progress callback, or none: true stops.
bool ReportProgress(const TMailProgress& progress, int total, int position);

QList<TEDSMailMessage> ListPop3(const TMailboxAccount& account, const QStringList& senders,
                                const TMailProgress& progress, QString* statusText);
QList<TEDSMailMessage> ListImap(const TMailboxAccount& account, const QStringList& senders,
                                const TMailProgress& progress, QString* statusText);
QList<TEDSMailMessage> ListMaildir(const TMailboxAccount& account, const QStringList& senders,
                                   const TMailProgress& progress, QString* statusText);

// The whole message, or nothing with error.
std::optional<QByteArray> RetrievePop3(const TMailboxAccount& account, const QString& messageId,
                                       QString* error);
std::optional<QByteArray> RetrieveImap(const TMailboxAccount& account, const QString& messageId,
                                       QString* error);
std::optional<QByteArray> RetrieveMaildir(const TMailboxAccount& account, const QString& messageId,
                                          QString* error);

// Messages fetched from IMAP together, over one connection with the commands sent at once.
// got(i, raw, error) is called once for each ids[i], as its bytes arrive or with the reason
// it has none (no UID, not on the server, too large, cancelled). False with error when the
// server's answer broke off or was not understood: then the messages given before come from
// a broken answer too.
using TFetchedMessage = std::function<void(qsizetype index, const std::optional<QByteArray>& raw,
                                           const QString& error)>;
bool FetchImapBatch(const TMailboxAccount& account, const QStringList& ids,
                    const TFetchedMessage& got, QString* error);

void DeletePop3(const TMailboxAccount& account, const QStringList& ids);
void DeleteImap(const TMailboxAccount& account, const QStringList& ids);
void DeleteMaildir(const TMailboxAccount& account, const QStringList& ids);

bool TestPop3(const TMailboxAccount& account, QString* errorText);
bool TestImap(const TMailboxAccount& account, QString* errorText);
bool TestMaildir(const TMailboxAccount& account, QString* errorText);
