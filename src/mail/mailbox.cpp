#include "mailbox.h"

#include "settings/mailparams.h"

using namespace Qt::Literals::StringLiterals;

// Not built yet: every call reports that the mailbox cannot be read.

TMailboxAccount MailboxAccountFrom(const TMailParams&)
{
    return {};
}

QDateTime TEDSMailMessage::fileTime() const
{
    return {};
}

QList<TEDSMailMessage> ListNewMessages(const TMailboxAccount&, const QStringList&,
                                       const TMailProgress&, QString* statusText)
{
    if (statusText)
        *statusText = u"The mailbox is not available yet."_s;
    return {};
}

QStringList FetchAttachments(const TMailboxAccount&, const QString&, const QString&,
                             QString* bodyText)
{
    if (bodyText)
        *bodyText = u"The mailbox is not available yet."_s;
    return {};
}

void DeleteMessages(const TMailboxAccount&, const QStringList&) {}

bool TestIncoming(const TMailboxAccount&, QString* errorText)
{
    if (errorText)
        *errorText = u"The mailbox is not available yet."_s;
    return false;
}
