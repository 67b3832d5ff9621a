#pragma once

#include "mail/mailbox.h"

#include <QStringList>

#include <functional>
#include <optional>

// The mailbox as the reply import manager uses it: the listing (run off the GUI thread),
// the attachments of messages, removal, and the receipt notice. Made from the mail
// parameters; tests put a scripted one in its place.
struct TImportMailbox
{
    std::function<QList<TEDSMailMessage>(const QStringList& senders, const TMailProgress& progress,
                                         QString* statusText)>
        list;
    // Several messages at once, as FetchMessages does: every file is on disk before it returns.
    std::function<void(QList<TMessageFetch>& fetches)> fetch;
    std::function<void(const QStringList& ids)> remove;
    std::function<void(const QString& body, const QString& recipient)> notify;
    // Set by the window to stop what the functions are doing on the network; they watch it.
    TCancelFlag cancel = std::make_shared<std::atomic<bool>>(false);

    // The configured mailbox: POP3/IMAP or the Maildir, as the mail parameters say.
    static TImportMailbox FromMailParams();
};

// For tests: the next import manager uses this mailbox instead of the configured one.
void SetNextImportMailbox(std::optional<TImportMailbox> mailbox);
// The mailbox for a new import manager (the one set for tests, once, else the configured one).
TImportMailbox TakeImportMailbox();
