#pragma once

#include <QMap>
#include <QString>

// Mail, web service and signature settings read by the exchange code. One record for the
// process; changed only by the parameters page and at start-up.
struct TMailParams
{
    bool ReadFromPOP3 = true;
    bool ForceReadMail = false;
    bool UseMail = false;
    QString DuaneCode;
    QString AddDuaneCode;
    QString MailTo;
    QString POP3Port;
    QString POP3Server;
    QString POP3User;
    QString POP3Pswd;
    // New settings speak TLS (implicit or STARTTLS); turning it off is the user's choice.
    bool Pop3SSL = true;
    bool UseImap = true;
    QString SmtpPort;
    QString SmtpServer;
    QString SmtpMailAddr;
    QString SmtpUser;
    QString SmtpPassword;
    bool SmtpAuthenticate = false;
    bool SmtpSSL = true;
    bool NotifyOnSuccess = false;
    bool RemoveOnSuccess = false;
    QString EDSPath;
    bool UseSoap = false;
    // Seconds every mail and web connection may take: to connect, without a byte moving, and
    // in all.
    int ConnectTimeout = 15;
    int StallTimeout = 30;
    int TotalTimeout = 600;
    // A CA file trusted besides the system store for the mail and web servers' certificates.
    QString TlsCaFile;
    // A file that replaces the built-in customs web service configuration (address, key).
    QString WebServiceConfig;
    // Values that replace those of the web service configuration file, each when not empty.
    QString WebServiceEndpoint;
    QString WebServiceNamespace;
    QString WebServiceKeyFile; // the service's public key (RSAKeyValue)
    QString WebServiceIV;      // 32 hexadecimal digits
    QString WebServiceKeyID;   // the CryptKeyID GUID
    // The desktop mail client's Maildir folder, read when replies do not come through POP3/IMAP.
    QString MapiMaildir;
    // Stored passwords that did not unseal at loading, by setting name ("POP3Password",
    // "SmtpPassword"): their stored text is kept until the user types the password again.
    QMap<QString, QString> UnreadablePasswords;
};

TMailParams& MailParams();
