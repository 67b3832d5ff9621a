#include "base/langtext.h"
#include "mailboxkinds.h"
#include "mailmessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// The desktop mail client's store: a Maildir folder. Unread messages are those in new/ and
// those in cur/ without the S (seen) flag; a message is known by its file name.

namespace {

bool IsSeen(const QString& fileName)
{
    const qsizetype info = fileName.lastIndexOf(u":2,"_s);
    return info >= 0 && fileName.mid(info + 3).contains(u'S');
}

bool IsMaildir(const QString& folder)
{
    const QDir dir(folder);
    return !folder.isEmpty() && dir.exists(u"new"_s) && dir.exists(u"cur"_s);
}

QString NotMaildirText(const QString& folder)
{
    return PickLangText(u"Папка %1 не является почтовым ящиком Maildir (нет папок new и cur)|"
                        u"Тека %1 не є поштовою скринькою Maildir (немає тек new та cur)")
        .arg(QDir::toNativeSeparators(folder));
}

QFileInfoList UnreadFiles(const QString& folder)
{
    const QDir root(folder);
    QFileInfoList files = QDir(root.filePath(u"new"_s)).entryInfoList(QDir::Files);
    for (const QFileInfo& file : QDir(root.filePath(u"cur"_s)).entryInfoList(QDir::Files)) {
        if (!IsSeen(file.fileName()))
            files.append(file);
    }
    // Newest first; the file name (which starts with the delivery time) breaks ties.
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified(), tb = b.lastModified();
        return ta != tb ? ta > tb : a.fileName() > b.fileName();
    });
    return files;
}

// The unique part of a message's file name: the mail client adds ":2,<flags>" and moves the
// file from new/ to cur/ as it reads it, the part before stays.
QString BaseName(const QString& fileName)
{
    return fileName.section(u':', 0, 0);
}

// The path of the message with that file name, or empty. Only bare names are looked up.
QString MessagePath(const QString& folder, const QString& id)
{
    if (id.isEmpty() || id.contains(u'/') || id.contains(u'\\') || id.startsWith(u'.'))
        return {};
    const QDir root(folder);
    for (const QString& sub : {u"new"_s, u"cur"_s}) {
        const QString path = root.filePath(sub + u'/' + id);
        if (QFileInfo(path).isFile())
            return path;
    }
    const QString base = BaseName(id);
    for (const QString& sub : {u"new"_s, u"cur"_s}) {
        const QDir dir(root.filePath(sub));
        for (const QString& name : dir.entryList({base + u'*'}, QDir::Files)) {
            if (BaseName(name) == base)
                return dir.filePath(name);
        }
    }
    return {};
}

// The header block of a message: up to its first empty line, at most a megabyte. A listing
// reads no more of a message than that, however large it is.
QByteArray HeaderBlock(QFile& file)
{
    constexpr qint64 MaxHeaderBytes = 1 << 20;
    QByteArray head;
    while (head.size() < MaxHeaderBytes) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        const qsizetype from = qMax<qsizetype>(0, head.size() - 3);
        head += chunk;
        const qsizetype lf = head.indexOf("\n\n", from);
        const qsizetype crlf = head.indexOf("\r\n\r\n", from);
        if (lf >= 0 || crlf >= 0) {
            head.truncate(lf >= 0 && (crlf < 0 || lf < crlf) ? lf + 2 : crlf + 4);
            break;
        }
    }
    return head.left(MaxHeaderBytes);
}

} // namespace

QList<TEDSMailMessage> ListMaildir(const TMailboxAccount& account, const QStringList& senders,
                                   const TMailProgress& progress, QString* statusText)
{
    QList<TEDSMailMessage> messages;
    if (!IsMaildir(account.maildir)) {
        *statusText = NotMaildirText(account.maildir);
        ReportProgress(progress, 0, -1);
        return messages;
    }
    const QFileInfoList files = UnreadFiles(account.maildir);
    const int total = int(files.size());
    bool stop = ReportProgress(progress, total, 1);
    for (int i = 0; i < total && !stop; ++i) {
        QFile file(files.at(i).filePath());
        // A message the mail client moved meanwhile is passed over.
        if (file.open(QIODevice::ReadOnly)) {
            QString error;
            const auto headers = ReadMailHeaders(HeaderBlock(file), &error);
            if (headers && SenderMatches(senders, headers->fromName, headers->fromAddr))
                messages.append(ListedMessage(*headers, files.at(i).fileName()));
        }
        stop = ReportProgress(progress, total, i + 1);
    }
    ReportProgress(progress, 0, -1);
    return messages;
}

std::optional<QByteArray> RetrieveMaildir(const TMailboxAccount& account, const QString& messageId,
                                          QString* error)
{
    if (!IsMaildir(account.maildir)) {
        *error = NotMaildirText(account.maildir);
        return std::nullopt;
    }
    QFile file(MessagePath(account.maildir, messageId));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) {
        *error = u"The message %1 is not in the mailbox."_s.arg(messageId);
        return std::nullopt;
    }
    if (file.size() > MaxMailMessageBytes) {
        *error = MailTooLargeText();
        return std::nullopt;
    }
    return file.read(MaxMailMessageBytes);
}

void DeleteMaildir(const TMailboxAccount& account, const QStringList& ids)
{
    for (const QString& id : ids) {
        const QString path = MessagePath(account.maildir, id);
        if (!path.isEmpty())
            QFile::remove(path);
    }
}

bool TestMaildir(const TMailboxAccount& account, QString* errorText)
{
    if (IsMaildir(account.maildir))
        return true;
    *errorText = NotMaildirText(account.maildir);
    return false;
}
