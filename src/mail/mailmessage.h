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

// Reads the headers of a whole message or of its header block alone. Nothing when the
// bytes are not a mail message; error tells why.
std::optional<TMailHeaders> ReadMailHeaders(const QByteArray& raw, QString* error);

// What saving a message left behind.
struct TMailContent
{
    QStringList files; // saved attachments, full paths, in the message's order
    QString bodyText;  // the texts of the message, right-trimmed, one after another
};

class TAttachmentBatch;

// Saves every attachment of a message into folder under its bare file name (a file of that
// name is replaced) and collects its texts. Nothing when the bytes are not a mail message.
// With a batch, the files are only on disk under their names once the batch is committed.
std::optional<TMailContent> SaveMailContent(const QByteArray& raw, const QString& folder,
                                            QString* error, TAttachmentBatch* batch = nullptr);

// An attachment's name reduced to a bare file name that is safe in any folder: no folder
// part, no control characters, never empty, "." or ".."; index makes up the missing name.
QString BareAttachmentName(const QString& name, int index);

// "yyyy.MM.dd hh:mm" in local time, as the mailbox shows received dates.
QString MailDateText(const QDateTime& date);
