/*
 * Supplies the customs addresses from text resources built into the program, one address per line.
 * Nothing is cached: each call reads its resource again, and a resource that does not open counts
 * as an empty list.
 */
#include "customsmailboxes.h"

#include <QFile>
#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList ConfiguredAddresses(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList boxes;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Trimming has already removed the "\r" of Windows line ends, so such blank lines are
        // skipped too.
        if (!line.isEmpty() && !line.startsWith(u'#'))
            boxes << line;
    }
    return boxes;
}

} // namespace

QStringList CustomsMailboxes()
{
    return ConfiguredAddresses(u":/config/dmsumail.txt"_s);
}

QString CustomsNoReplySender()
{
    // value(0) gives an empty string when the list is empty, where at(0) would not be allowed.
    return ConfiguredAddresses(u":/config/dmsunoreply.txt"_s).value(0);
}

QStringList AcceptedReplySenders(const QString& mailTo)
{
    QStringList senders = CustomsMailboxes();
    if (const QString noReply = CustomsNoReplySender(); !noReply.isEmpty())
        senders << noReply;
    const QString own = mailTo.trimmed();
    if (!own.isEmpty() && !senders.contains(own, Qt::CaseInsensitive))
        senders << own;
    return senders;
}

QString PickCustomsMailbox()
{
    const QStringList boxes = CustomsMailboxes();
    if (boxes.isEmpty())
        return {};
    // bounded(n) yields 0 to n-1 and needs n above 0, hence the check before it.
    return boxes.at(QRandomGenerator::global()->bounded(int(boxes.size())));
}
