#include "mailboxkinds.h"
#include "mailsession.h"

#include <QMap>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// POP3 has no "unread": every message on the server is listed, newest (highest number) first.

namespace {

// The number of messages, from LIST; -1 on failure.
int MessageCount(TMailSession& session)
{
    QByteArray list;
    if (!session.run(QString(), QString(), &list))
        return -1;
    // Only lines that begin with a number count: "1 1200" and "2 800" give 2, and a blank line
    // adds nothing.
    int count = 0;
    for (const QByteArray& line : list.split('\n')) {
        bool number = false;
        line.trimmed().split(' ').value(0).toInt(&number);
        if (number)
            ++count;
    }
    return count;
}

// TOP with 0 asks for the headers and no body lines. When nothing is returned, callers take a
// filled session.lastError() as a failed command and an empty one as unreadable headers.
std::optional<TMailHeaders> MessageHeaders(TMailSession& session, int number, QString* error)
{
    QByteArray top;
    if (!session.run(QString(), u"TOP %1 0"_s.arg(number), &top)) {
        *error = session.lastError();
        return std::nullopt;
    }
    return ReadMailHeaders(top, error);
}

// A message without a Message-ID is named by the server's unique id of it, so that it can
// be opened and removed without touching any other message.
const QString UidlPrefix = u"uidl:"_s;

// The server's unique ids by message number (UIDL); empty when it gives none.
QMap<int, QString> UniqueIds(TMailSession& session)
{
    QMap<int, QString> ids;
    QByteArray list;
    if (!session.run(QString(), u"UIDL"_s, &list))
        return ids;
    for (const QByteArray& line : list.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        bool number = false;
        const int n = parts.value(0).toInt(&number);
        if (number && parts.size() == 2 && !parts[1].isEmpty())
            ids.insert(n, QString::fromLatin1(parts[1]));
    }
    return ids;
}

QString ListedId(const TMailHeaders& headers, const QMap<int, QString>& uids, int number)
{
    if (!headers.messageId.trimmed().isEmpty())
        return headers.messageId;
    const QString uid = uids.value(number);
    return uid.isEmpty() ? QString() : UidlPrefix + uid;
}

// An empty id names no message.
bool IsMessage(const QString& id, const TMailHeaders& headers, const QMap<int, QString>& uids,
               int number)
{
    const QString listed = ListedId(headers, uids, number);
    return !id.isEmpty() && !listed.isEmpty() && listed.compare(id, Qt::CaseInsensitive) == 0;
}

// The number of the message with that id, walking from the newest; 0 when none.
int FindMessage(TMailSession& session, int count, const QString& messageId, QString* error)
{
    const QMap<int, QString> uids =
        messageId.startsWith(UidlPrefix) ? UniqueIds(session) : QMap<int, QString>();
    for (int number = count; number >= 1 && !messageId.isEmpty(); --number) {
        QString headerError;
        const auto headers = MessageHeaders(session, number, &headerError);
        if (!headers && !session.lastError().isEmpty()) {
            *error = session.lastError();
            return 0;
        }
        if (headers && IsMessage(messageId, *headers, uids, number))
            return number;
    }
    *error = u"The message %1 is not on the server."_s.arg(messageId);
    return 0;
}

} // namespace

QList<TEDSMailMessage> ListPop3(const TMailboxAccount& account, const QStringList& senders,
                                const TMailProgress& progress, QString* statusText)
{
    QList<TEDSMailMessage> messages;
    TMailSession session(account);
    const int count = MessageCount(session);
    if (count < 0) {
        *statusText = session.lastError();
        ReportProgress(progress, 0, -1);
        return messages;
    }
    const QMap<int, QString> uids = UniqueIds(session);
    bool stop = ReportProgress(progress, count, 1);
    for (int number = count, examined = 1; number >= 1 && !stop; --number, ++examined) {
        QString error;
        const auto headers = MessageHeaders(session, number, &error);
        if (!headers && !session.lastError().isEmpty()) {
            *statusText = session.lastError();
            break;
        }
        // A message whose headers cannot be read is passed over.
        if (headers && SenderMatches(senders, headers->fromName, headers->fromAddr))
            messages.append(ListedMessage(*headers, ListedId(*headers, uids, number)));
        stop = ReportProgress(progress, count, examined);
    }
    ReportProgress(progress, 0, -1);
    return messages;
}

std::optional<QByteArray> RetrievePop3(const TMailboxAccount& account, const QString& messageId,
                                       QString* error)
{
    TMailSession session(account);
    const int count = MessageCount(session);
    if (count < 0) {
        *error = session.lastError();
        return std::nullopt;
    }
    const int number = FindMessage(session, count, messageId, error);
    if (number == 0)
        return std::nullopt;
    QByteArray raw;
    if (!session.run(QString::number(number), QString(), &raw)) {
        *error = session.lastError();
        return std::nullopt;
    }
    return raw;
}

void DeletePop3(const TMailboxAccount& account, const QStringList& ids)
{
    TMailSession session(account);
    const int count = MessageCount(session);
    const QMap<int, QString> uids = UniqueIds(session);
    for (int number = count; number >= 1; --number) {
        QString error;
        const auto headers = MessageHeaders(session, number, &error);
        if (!headers)
            continue;
        const bool listed = std::any_of(ids.begin(), ids.end(), [&](const QString& id) {
            return IsMessage(id, *headers, uids, number);
        });
        if (listed)
            session.run(QString(), u"DELE %1"_s.arg(number), nullptr, true);
    }
    // The deletions take effect when the session ends with QUIT.
}

bool TestPop3(const TMailboxAccount& account, QString* errorText)
{
    TMailSession session(account);
    // An empty mailbox passes too: 0 messages is an answer, -1 a failure.
    if (MessageCount(session) >= 0)
        return true;
    *errorText = session.lastError();
    return false;
}
