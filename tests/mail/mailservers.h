#pragma once

#include "support/printqstring.h"

#include "mail/mailbox.h"

#include <QByteArray>
#include <QString>

// The test Dovecot started by scripts/test: where its Maildir is and how to log in.
struct TestDovecot
{
    QString maildir;
    QString user;
    QString password;
    QString caFile; // the test CA that issued the server's certificate

    // Empty when the server is not there; missing names the variables that are not set.
    static TestDovecot fromEnvironment(QString* missing);

    TMailboxAccount account(TMailboxAccount::Kind kind, bool ssl) const;
    // Empties the mailbox: messages, and the refusal folder.
    void clear() const;
    // Delivers a message; later deliveries get higher numbers on the server.
    void deliver(const QByteArray& raw) const;
};

// A reply from customs with one attachment.
QByteArray ReplyMessage(const QString& from, const QString& subject, const QString& messageId,
                        const QString& attachmentName, const QByteArray& attachment);
