#pragma once

#include "mail/netlimits.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TMailParams;

// Where replies are read from: a POP3 or IMAP server, or the desktop's own mail store
// (a Maildir folder) standing for Simple MAPI.
struct TMailboxAccount
{
    enum class Kind
    {
        Pop3,
        Imap,
        Maildir
    };
    Kind kind = Kind::Imap;
    QString server;
    int port = 0; // 0: the protocol's own port (110/995, 143/993)
    QString user;
    QString password;
    bool ssl = false;
    QString caFile;  // extra trusted CA for the server's certificate; empty: the system store
    QString maildir; // Kind::Maildir only
    TNetLimits limits;

    bool operator==(const TMailboxAccount&) const = default;
};

// The one way a mailbox account is made, for the parameters page's test and for every
// listing, fetch and removal: kind, server, port, account, TLS, CA file and time-outs.
TMailboxAccount MailboxAccountFrom(const TMailParams& params);

// One listed message.
struct TEDSMailMessage
{
    QString FFromName; // the sender address when the message gives no name
    QString FFromAddr;
    QString FMailTo;      // recipients, comma-separated
    QString FSubject;     // decoded from MIME encoded words
    QString FDateTimeStr; // "yyyy.MM.dd hh:mm", empty without a date
    QString FMessageID;   // Message-ID (POP3), UID (IMAP), file name (Maildir)
    bool FReadError = false;
    QByteArray FStream;   // error text collected while opening
    QString FAttachment;  // attachment file names, comma-separated
    QString FLoadMessage; // the HTML shown for the opened message

    // The message's date as the archive keeps file times; invalid without a date.
    QDateTime fileTime() const;
};

// (total, position) as the listing goes; true stops it.
using TMailProgress = std::function<bool(int total, int position)>;

// New messages whose sender matches one of the senders, newest first. Errors end the
// listing with statusText set; what was found before is returned.
QList<TEDSMailMessage> ListNewMessages(const TMailboxAccount& account, const QStringList& senders,
                                       const TMailProgress& progress, QString* statusText);

// The status text of an IMAP listing that found no unseen message: not a failure.
QString NoNewMessagesText(const QString& server);

// Saves the attachments of one message into folder (names reduced to bare file names) and
// returns their paths; bodyText gets the message's texts, or the error.
QStringList FetchAttachments(const TMailboxAccount& account, const QString& messageId,
                             const QString& folder, QString* bodyText);

// One message for FetchMessages: what to fetch and where to, and what came of it.
struct TMessageFetch
{
    QString messageId;
    QString folder;
    QStringList files;   // saved attachments, full paths; empty on failure
    QString bodyText;    // the message's texts, or the error
    bool failed = false; // not fetched, or its attachments not saved
};

// Fetches several messages as FetchAttachments does, each into its own folder. The
// attachments are written first and synced together before it returns, so each is on disk
// before its message can be deleted from the server.
// Once the account's cancel flag is set, the messages not yet begun fail without a
// connection.
void FetchMessages(const TMailboxAccount& account, QList<TMessageFetch>& fetches);

// Removes messages from the mailbox; IMAP keeps a copy in "PlemoRefuse". Errors are ignored.
void DeleteMessages(const TMailboxAccount& account, const QStringList& ids);

// The parameters page's test of the incoming server; false with errorText on failure.
bool TestIncoming(const TMailboxAccount& account, QString* errorText);
