#include "base/langtext.h"
#include "imapstream.h"
#include "mailboxkinds.h"
#include "mailsession.h"

#include <QRegularExpression>

#include <QHash>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Inbox = u"INBOX"_s;
const QString RefusalFolder = u"PlemoRefuse"_s;

QString NotOnServerText(const QString& messageId)
{
    return u"The message %1 is not on the server."_s.arg(messageId);
}

// The id becomes part of the path or command text given to session.run, so only one to ten digits
// without a leading zero pass: 4 and 1200 do, while 0, 012 and "3,5" do not.
bool IsUid(const QString& id)
{
    static thread_local const QRegularExpression digits(u"^[1-9][0-9]{0,9}$"_s);
    return digits.match(id).hasMatch();
}

// The numbers of the "* SEARCH" answer.
QList<qint64> SearchNumbers(const QByteArray& answer)
{
    QList<qint64> numbers;
    for (const QByteArray& line : answer.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith("* SEARCH"))
            continue;
        // Skips the 8 characters of "* SEARCH": "* SEARCH 4 7" leaves " 4 7", whose empty first
        // word fails the conversion and is dropped.
        for (const QByteArray& word : trimmed.mid(8).split(' ')) {
            bool ok = false;
            const qint64 number = word.toLongLong(&ok);
            if (ok && number > 0)
                numbers.append(number);
        }
    }
    return numbers;
}

QStringList FolderNames(const QByteArray& listAnswer)
{
    // * LIST (\HasNoChildren) "/" PlemoRefuse   or   ... "PlemoRefuse"
    static thread_local const QRegularExpression listLine(
        uR"re(^\* LIST \([^)]*\) (?:"[^"]*"|NIL) "?([^"\r\n]*)"?\s*$)re"_s);
    QStringList names;
    for (const QByteArray& line : listAnswer.split('\n')) {
        const auto match = listLine.match(QString::fromUtf8(line.trimmed()));
        if (match.hasMatch())
            names.append(match.captured(1));
    }
    return names;
}

} // namespace

QList<TEDSMailMessage> ListImap(const TMailboxAccount& account, const QStringList& senders,
                                const TMailProgress& progress, QString* statusText)
{
    QList<TEDSMailMessage> messages;
    TMailSession session(account);
    // Read-only from here on: reading the headers must not mark a message as read.
    QByteArray status;
    if (!session.run(Inbox, u"EXAMINE INBOX"_s, nullptr) ||
        !session.run(Inbox, u"STATUS INBOX (UNSEEN)"_s, &status)) {
        *statusText = session.lastError();
        ReportProgress(progress, 0, -1);
        return messages;
    }
    static thread_local const QRegularExpression unseenField(u"UNSEEN (\\d+)"_s);
    // An answer without the field gives an empty capture, which converts to 0 and is handled as no
    // unseen messages.
    const int unseen = unseenField.match(QString::fromUtf8(status)).captured(1).toInt();
    if (unseen == 0) {
        *statusText = NoNewMessagesText(account.server);
        ReportProgress(progress, 0, -1);
        return messages;
    }
    QByteArray search;
    if (!session.run(Inbox, u"UID SEARCH UNSEEN"_s, &search)) {
        *statusText = session.lastError();
        ReportProgress(progress, 0, -1);
        return messages;
    }
    QList<qint64> uids = SearchNumbers(search);
    // IMAP hands out UIDs in ascending order, so the highest are the newest. The cut below keeps
    // those: with unseen at 2, the answer 4 9 7 becomes 9 7.
    std::sort(uids.begin(), uids.end(), std::greater<>());
    if (uids.size() > unseen)
        uids.resize(unseen);
    // The extra step stands for the search already done: with 3 unseen messages the total is 4 and
    // the positions go 1, 2, 3, 4.
    bool stop = ReportProgress(progress, unseen + 1, 1);
    for (qsizetype i = 0; i < uids.size() && !stop; ++i) {
        const QString uid = QString::number(uids.at(i));
        QByteArray header;
        if (!session.run(Inbox + u";UID="_s + uid + u";SECTION=HEADER"_s, QString(), &header)) {
            *statusText = session.lastError();
            break;
        }
        QString error;
        const auto headers = ReadMailHeaders(header, &error);
        if (headers && SenderMatches(senders, headers->fromName, headers->fromAddr))
            messages.append(ListedMessage(*headers, uid));
        stop = ReportProgress(progress, unseen + 1, 1 + int(i + 1));
    }
    ReportProgress(progress, 0, -1);
    return messages;
}

std::optional<QByteArray> RetrieveImap(const TMailboxAccount& account, const QString& messageId,
                                       QString* error)
{
    if (!IsUid(messageId)) {
        *error = u"\"%1\" is not a message number of the server."_s.arg(messageId);
        return std::nullopt;
    }
    TMailSession& session = ReusedMailSession(account);
    QByteArray raw;
    if (!session.run(Inbox + u";UID="_s + messageId, QString(), &raw)) {
        *error = session.lastError();
        return std::nullopt;
    }
    if (raw.isEmpty()) {
        *error = NotOnServerText(messageId);
        return std::nullopt;
    }
    return raw;
}

bool FetchImapBatch(const TMailboxAccount& account, const QStringList& ids,
                    const TFetchedMessage& got, QString* error)
{
    QMultiHash<qint64, qsizetype> wanted;
    QList<qint64> uids;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (!IsUid(ids[i])) {
            got(i, std::nullopt, u"\"%1\" is not a message number of the server."_s.arg(ids[i]));
            continue;
        }
        const qint64 uid = ids[i].toLongLong();
        if (!wanted.contains(uid))
            uids.append(uid);
        wanted.insert(uid, i);
    }
    if (uids.isEmpty())
        return true;
    const auto take = [&](TImapFetched&& fetched) {
        const QList<qsizetype> indexes = wanted.values(fetched.uid);
        wanted.remove(fetched.uid);
        for (const qsizetype i : indexes) {
            if (fetched.tooLarge)
                got(i, std::nullopt, MailTooLargeText());
            else if (fetched.raw.isEmpty())
                got(i, std::nullopt, NotOnServerText(ids[i]));
            else
                got(i, fetched.raw, QString());
        }
    };
    QString failure;
    switch (StreamImapMessages(account, uids, take, &failure)) {
    case TImapStreamEnd::Broken:
        *error = failure;
        return false;
    case TImapStreamEnd::Cancelled:
        // What came whole before the cancel is kept, as when messages are fetched one by one.
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            got(it.value(), std::nullopt, failure);
        return true;
    case TImapStreamEnd::Complete:
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            got(it.value(), std::nullopt, NotOnServerText(ids[it.value()]));
        return true;
    }
    return true;
}

void DeleteImap(const TMailboxAccount& account, const QStringList& ids)
{
    QStringList uids;
    for (const QString& id : ids) {
        if (IsUid(id))
            uids.append(id);
    }
    if (uids.isEmpty())
        return;
    TMailSession session(account);
    QByteArray list;
    if (!session.run(QString(), QString(), &list))
        return;
    bool refusalFolder = FolderNames(list).contains(RefusalFolder);
    if (!refusalFolder && session.run(QString(), u"CREATE "_s + RefusalFolder, nullptr))
        refusalFolder = true;
    if (refusalFolder)
        session.run(Inbox, u"UID COPY %1 %2"_s.arg(uids.join(u','), RefusalFolder), nullptr);
    bool deleted = false;
    // Each UID is flagged by its own command, so a refused one does not stop the rest. EXPUNGE
    // then runs once, and only if at least one was flagged.
    for (const QString& uid : uids) {
        if (session.run(Inbox, u"UID STORE %1 +FLAGS.SILENT (\\Deleted)"_s.arg(uid), nullptr))
            deleted = true;
    }
    if (deleted)
        session.run(Inbox, u"EXPUNGE"_s, nullptr);
}

bool TestImap(const TMailboxAccount& account, QString* errorText)
{
    TMailSession session(account);
    QByteArray list;
    if (!session.run(QString(), QString(), &list)) {
        *errorText = session.lastError();
        return false;
    }
    // An answer without a folder line fails the test too, though there is no error text to give.
    if (FolderNames(list).isEmpty()) {
        errorText->clear();
        return false;
    }
    return true;
}
