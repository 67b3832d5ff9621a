/*
 * Binds the mail functions to one snapshot of the mail parameters, and keeps a one-place slot
 * whose mailbox, when filled, is handed out instead of the configured one.
 */
#include "importmailbox.h"

#include "mail/receiptnotice.h"
#include "settings/mailparams.h"

namespace {

std::optional<TImportMailbox>& NextMailbox()
{
    // No lock guards the slot, so setting and taking must not overlap.
    static std::optional<TImportMailbox> next;
    return next;
}

} // namespace

TImportMailbox TImportMailbox::FromMailParams()
{
    const TMailParams params = MailParams();
    TImportMailbox mailbox;
    TMailboxAccount account = MailboxAccountFrom(params);
    // Has to precede the lambdas: they copy account, and with it the pointer to this shared flag.
    account.limits.cancel = mailbox.cancel;
    mailbox.list = [account](const QStringList& senders, const TMailProgress& progress,
                             QString* statusText) {
        return ListNewMessages(account, senders, progress, statusText);
    };
    mailbox.fetch = [account](QList<TMessageFetch>& fetches) { FetchMessages(account, fetches); };
    mailbox.remove = [account](const QStringList& ids) { DeleteMessages(account, ids); };
    mailbox.notify = [params, cancel = mailbox.cancel](const QString& body,
                                                       const QString& recipient) {
        SendReceiptNotice(params, body, recipient, cancel);
    };
    return mailbox;
}

void SetNextImportMailbox(std::optional<TImportMailbox> mailbox)
{
    NextMailbox() = std::move(mailbox);
}

TImportMailbox TakeImportMailbox()
{
    // The swap empties the slot; a plain move would leave it engaged, and the next call would get
    // a moved-from mailbox.
    std::optional<TImportMailbox> next;
    next.swap(NextMailbox());
    return next ? *next : TImportMailbox::FromMailParams();
}
