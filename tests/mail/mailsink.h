#pragma once

// The test SMTP server (scripts/services/smtpsink.sh) as the tests see it: its settings from
// the environment, the messages it took, and those messages taken apart with GMime.

#include "mail/smtpsender.h"
#include "settings/mailparams.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

constexpr int SinkStartTlsPort = 24525;
constexpr int SinkTlsPort = 24465;
constexpr int SinkRoguePort = 24466;

// An environment variable the tests need; empty (and a failure naming it) when it is not set.
QString RequiredEnv(const char* name);

// A job aimed at the sink on a port, with its account and the test CA trusted.
TSmtpJob SinkJob(int port, bool useSsl);

// The mail parameters of the program aimed at the sink's STARTTLS port with SSL on.
TMailParams SinkMailParams(const QString& senderAddress);

// An address nobody else's test uses, so a test finds its own messages.
QString UniqueAddress(const QString& prefix);

struct SinkMessage
{
    QJsonObject meta; // helo, mail_from, rcpt_tos, login, mechanism, port
    QByteArray raw;
};

// Every message the sink took for this recipient.
QList<SinkMessage> SinkMessagesTo(const QString& recipient);

struct MailPart
{
    QString fileName; // empty for a text part
    QString contentType;
    QString charset;
    QByteArray bytes; // transfer encoding undone
};

struct ParsedMail
{
    bool ok = false;
    QString subject;
    QString fromName;
    QString fromAddress;
    QString to;
    QByteArray headers; // as sent
    QList<MailPart> parts;
};

ParsedMail ParseMail(const QByteArray& raw);
