#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class TDbDatabase;

// One file sent to or received from customs, kept in the mail archive (table mail_files).
struct TMailFileRecord
{
    enum Direction
    {
        Sent = 0,
        Received = 1
    };
    enum SentBy
    {
        NotGiven = 0,
        ByMail = 1,
        ByWebService = 2
    };

    int dir = Sent;
    int corId = 0;
    QDateTime fileTime; // invalid means now
    QString fileName;
    QString description; // the receiver of a sent file, the sender of a received one
    int sentBy = NotGiven;
    QByteArray attach;
};

enum class TMailArchiveResult
{
    Stored,
    AlreadyStored, // a record of the same direction in the same two-second step
    NothingToStore,
    Failed
};

// The archive keeps file times as the packed DOS date-time does: to the even second, so
// two deliveries of one direction within one two-second step are one record.
QDateTime MailFileTime(const QDateTime& time);

TMailArchiveResult StoreMailFile(TDbDatabase& database, const TMailFileRecord& record,
                                 QString* error = nullptr);
