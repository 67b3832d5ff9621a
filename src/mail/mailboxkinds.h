#pragma once

#include "mailbox.h"
#include "mailmessage.h"
#include "replysenders.h"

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

void DeletePop3(const TMailboxAccount& account, const QStringList& ids);
void DeleteImap(const TMailboxAccount& account, const QStringList& ids);
void DeleteMaildir(const TMailboxAccount& account, const QStringList& ids);

bool TestPop3(const TMailboxAccount& account, QString* errorText);
bool TestImap(const TMailboxAccount& account, QString* errorText);
bool TestMaildir(const TMailboxAccount& account, QString* errorText);
