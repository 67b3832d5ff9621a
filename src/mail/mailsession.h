#pragma once

#include "mailbox.h"

#include <QByteArray>
#include <QString>

#include <memory>

// One connection to a POP3 or IMAP server through libcurl, kept open between the commands of
// one operation and closed (QUIT/LOGOUT) when the object goes. Not shared between threads.
class TMailSession
{
public:
    explicit TMailSession(const TMailboxAccount& account);
    ~TMailSession();
    TMailSession(const TMailSession&) = delete;
    TMailSession& operator=(const TMailSession&) = delete;

    // Runs one command. path follows the server's address ("INBOX", "INBOX;UID=5", "3" for
    // a POP3 message); command is the raw command or empty for the one the path implies.
    // noBody: the command answers with one line only (DELE, STORE...). The answer's data
    // goes to out; false with lastError() on failure.
    bool run(const QString& path, const QString& command, QByteArray* out, bool noBody = false);

    QString lastError() const { return m_error; }
    QString host() const { return m_account.server; }
    const TMailboxAccount& account() const { return m_account; }

private:
    TMailboxAccount m_account;
    QString m_baseUrl;
    void* m_curl = nullptr;
    QString m_error;
};

// This thread's IMAP connection to the account, kept from one call to the next while it is
// used at least every half minute: fetching a listing's messages one by one then logs in
// once. Any other account, or a pause, starts a new one.
TMailSession& ReusedMailSession(const TMailboxAccount& account);

// The port a connection uses: the protocol's own when none is given; POP3's 110 turns into
// 995 with TLS, since TLS is implicit there.
int MailPort(const TMailboxAccount& account);

// A new libcurl handle (a CURL*), the library started; null when it cannot be made.
void* NewMailHandle();

// The base URL of the account's server ("imaps://host:993/").
QString MailServerUrl(const TMailboxAccount& account);

// Why the account cannot be used at all (no server, a server name that is no host name, a
// password that would go in clear to another machine); empty when it can.
QString MailAccountRefusal(const TMailboxAccount& account);

// Sets a libcurl handle (a CURL*) up for url on the account: the login, TLS and its CA.
void SetMailConnection(void* curl, const TMailboxAccount& account, const QString& url);
// Once a transfer on such a handle is over: its error buffer, password and limits watch leave
// it, so that the password lives in libcurl only while a command runs.
void EndMailTransfer(void* curl);

// The text of a failed libcurl transfer (curlCode a CURLcode) on the account, the password
// masked; answerKept: a write error means the answer passed the largest message.
QString MailErrorText(const TMailboxAccount& account, int curlCode, const char* errorBuffer,
                      bool answerKept);
