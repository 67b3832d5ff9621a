/*
 * Collects the addresses whose messages count as customs replies and tests a message's sender
 * against them. Both sides are cut down to the bare address before the comparison, so list entries
 * may carry display names.
 */
#include "replysenders.h"

#include "mail/mailaddress.h"
#include "mail/sendcertificate.h"
#include "settings/customsmailboxes.h"
#include "settings/mailparams.h"

namespace {

// The bare address of "Name <box@host>" or "box@host".
QString BareAddress(const QString& text)
{
    QString address = NormaliseMailAddress(text);
    // Searching from the end skips angle brackets inside a display name: "A <b> <box@host>" gives
    // box@host.
    const qsizetype open = address.lastIndexOf(u'<');
    const qsizetype close = address.lastIndexOf(u'>');
    if (open >= 0 && close > open)
        address = address.mid(open + 1, close - open - 1).trimmed();
    return address;
}

} // namespace

QStringList ReplySenders(const TMailParams& params)
{
    QStringList senders = AcceptedReplySenders(params.MailTo);
    for (const QString& box : ReceptionMailboxes())
        if (!senders.contains(box, Qt::CaseInsensitive))
            senders << box;
    return senders;
}

bool SenderMatches(const QStringList& senders, const QString& fromName, const QString& fromAddr)
{
    Q_UNUSED(fromName);
    const QString from = BareAddress(fromAddr);
    // Without an address nothing can match.
    if (from.isEmpty())
        return false;
    for (const QString& entry : senders) {
        const QString sender = BareAddress(entry);
        if (!sender.isEmpty() && sender.compare(from, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
