#pragma once

#include "packages/imfxexport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TDbDatabase;
class TImfxImageDocuments;
struct TMailParams;

// What the user confirmed in the send dialog (TEDSMailParam).
struct TSendRequest
{
    qint64 corId = 0;
    QString senderAddress; // used for this sending only, never stored
    QString duaneCode;
    QString addDuaneCode;
    bool useWeb = false;
};

// The send dialog's result rule: a sender address or the web option, and an additional code.
bool IsSendRequestComplete(const TSendRequest& request);

// Everything the send command works with besides the request.
struct TSendContext
{
    TDbDatabase& db;
    TMailParams& params;            // DuaneCode, AddDuaneCode and UseSoap are stored here
    TImfxImageDocuments& documents; // the attached-documents list, switched to the certificate
    TSignFiles signer;              // required: packages go out signed
    QStringList receptionMailboxes; // empty: ReceptionMailboxes()
};

// How a sending ended, and the message for the user in the interface language.
struct TSendOutcome
{
    enum Icon
    {
        Information,
        Warning,
        Error
    };
    bool delivered = false;
    Icon icon = Error;
    QString title;
    QString text;
    QString packagePath; // the signed package; empty when none is left on disk
};

// The signed package's path: the IMFX folder setting when it names an existing folder, else
// the system temporary folder, with the name of ProposedPackageName.
QString SendPackagePath(qint64 corId);

// The customs reception mailboxes: the addresses of setting CustomsMailboxes/Reception
// (separated by ";", "," or spaces) when it holds any, else the configured ones.
QStringList ReceptionMailboxes();

// Exports the certificate as a signed package, adds the envelope and delivers it by e-mail to
// one of the reception mailboxes at random, or through the web service; archives what was
// delivered. A package that could not be e-mailed is kept, and the text says where.
TSendOutcome SendCertificate(TSendContext& context, const TSendRequest& request);

// E-mails a package to a customs mailbox, archives it and deletes the package once sent.
TSendOutcome SendPackageByMail(TDbDatabase& db, const TMailParams& params,
                               const QString& packagePath, const QString& customsAddress,
                               qint64 corId, const QString& packageName);
