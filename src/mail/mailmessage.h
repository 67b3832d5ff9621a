#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The envelope of a mail message as the mailbox lists it.
struct TMailHeaders
{
    QString fromName; // empty when the message gives none
    QString fromAddr;
    QString to; // recipient addresses, comma-separated
    QString subject;
    QDateTime date; // invalid without a Date header
    QString messageId;
};

// The largest message read: larger ones are refused (a reply from customs is far smaller).
// Parsing keeps the bytes and one copy; attachments are decoded straight into their files.
constexpr qint64 MaxMailMessageBytes = 128LL << 20;
// The refusal of a message over that size, naming the limit (interface language).
QString MailTooLargeText();
// The most parts a message may declare: every part costs the MIME reader some kilobytes,
// whatever its size, so they are counted (lines beginning with "--") before it parses.
constexpr qsizetype MaxMailParts = 20000;

// Reads the headers of a whole message or of its header block alone. Nothing when the
// bytes are not a mail message; error tells why.
std::optional<TMailHeaders> ReadMailHeaders(const QByteArray& raw, QString* error);

// What saving a message left behind.
struct TMailContent
{
    QStringList files; // saved attachments, full paths, in the message's order
    QString bodyText;  // the texts of the message, right-trimmed, one after another
    // Attachments that could not be saved: "name: reason" (interface language).
    QStringList unsaved;
};

class TAttachmentBatch;

// Saves every attachment of a message into folder under its bare file name (a file of that
// name is replaced; two attachments of one name become "a.pdf" and "a (2).pdf") and collects
// its texts. Nothing when the bytes are not a mail message. With a batch, the files are only
// on disk under their names once the batch is committed.
std::optional<TMailContent> SaveMailContent(const QByteArray& raw, const QString& folder,
                                            QString* error, TAttachmentBatch* batch = nullptr);

// An attachment's name reduced to a bare file name that is safe in any folder: no folder
// part, no control characters, never empty, "." or "..", short enough for a file system
// (255 bytes with room for a " (n)"), its extension kept; index makes up the missing name.
QString BareAttachmentName(const QString& name, int index);

// "yyyy.MM.dd hh:mm" in local time, as the mailbox shows received dates.
QString MailDateText(const QDateTime& date);
