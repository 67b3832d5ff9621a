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

    // A received file's signature as it was found when it was filed (TReplySignature's
    // state); records filed before it was kept say NotRecorded.
    enum SignState
    {
        NotRecorded = 0,
        SignValid = 1,
        SignInvalid = 2,
        SignMissing = 3
    };

    int dir = Sent;
    int corId = 0;
    QDateTime fileTime; // invalid means now
    QString fileName;
    QString description; // the receiver of a sent file, the sender of a received one
    int sentBy = NotGiven;
    QByteArray attach;
    int signState = NotRecorded;
    QString signInfo; // the signers of a valid signature, else the reason
};

enum class TMailArchiveResult
{
    Stored,
    AlreadyStored, // the same file of the same direction and moment is there already
    NothingToStore,
    Failed
};

// The archive keeps file times as the packed DOS date-time does: to the even second. A
// direction and a time name one record; the same file stored again is not stored twice, and
// another file of the same moment goes to the next free two-second step.
QDateTime MailFileTime(const QDateTime& time);

TMailArchiveResult StoreMailFile(TDbDatabase& database, const TMailFileRecord& record,
                                 QString* error = nullptr);
