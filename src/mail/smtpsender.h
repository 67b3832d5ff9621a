#pragma once

#include "netlimits.h"

#include <QString>
#include <QStringList>

struct TMailParams;

// One message to hand to an SMTP server: a connection test, a delivery of files, or a notice.
struct TSmtpJob
{
    int port = 25;
    QString server;
    bool testOnly = false; // a short message to the sender's own address
    QStringList files;     // each becomes an attachment
    bool useSsl = false;
    bool authenticate = false; // without SSL: log in with user and password
    QString subject;
    QString recipient;
    QString password;
    QString user;
    QString senderAddress;
    QString body;   // a text part in front of the attachments; empty: none
    QString caFile; // trusted besides the system store
    // The port that speaks TLS from the first byte; every other port with SSL on asks for
    // STARTTLS. Servers answer on 465, test servers elsewhere.
    int implicitTlsPort = 465;
    QString greetingName; // the EHLO name; empty: from the local host name
    TNetLimits limits;
};

// What happened, and what to tell the user: a message box's title and text in the interface
// language (information icon when sent, error icon otherwise). The same text serves the
// dialog, the parameters page and plemoctl.
struct TSmtpResult
{
    bool sent = false;
    QString error; // empty when sent
    int port = 0;  // the port connected to, after the change for SSL
    QString title;
    QString text;
};

// Builds the message (windows-1251, encoded headers) and sends it. Never throws; a text with
// control characters in the subject, addresses, user or server sends nothing, and neither
// does a job that would log in without TLS to a host other than this machine.
TSmtpResult SendSmtp(const TSmtpJob& job);

// The one way an SMTP job is made, for the parameters page's test and for every sending: the
// mail parameters' server, port (25 when not a number), SSL, authentication, account, sender
// address, CA file and time-outs.
TSmtpJob SmtpJobFromParams(const TMailParams& params);

// The number in a port text; fallback when it is not a number.
int PortNumber(const QString& text, int fallback);

// SMTP port 25 with SSL on means the TLS port 465.
int EffectiveSmtpPort(int port, bool useSsl);

// The name a host gives in its greeting: itself when made of Latin letters, digits and "-"
// only, else "UserPC".
QString GreetingName(const QString& hostName);
