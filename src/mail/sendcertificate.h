#pragma once

#include "mail/netlimits.h"
#include "packages/imfxexport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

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

// A signed package with its envelope, ready to go, and where it goes.
struct TPreparedSend
{
    qint64 corId = 0;
    QString packagePath;
    QDateTime stamp; // the export time
    bool useWeb = false;
    QString mailbox; // e-mail: the reception mailbox chosen at random
    QByteArray bytes;
};

struct TPrepareResult
{
    std::optional<TPreparedSend> prepared;
    TSendOutcome failure; // when nothing was prepared
};

// Sending in three steps, so that only the middle one, which touches no database and no
// window, waits on the network (beside the window, with a cancel):
// exports the certificate as a signed package and adds the envelope; stores the dialog's
// codes and web option in the parameters;
TPrepareResult PrepareSend(TSendContext& context, const TSendRequest& request);
// delivers it by e-mail or through the web service; a cancel ends it undelivered;
TSendOutcome DeliverPackage(const TPreparedSend& prepared, const TMailParams& params,
                            const TCancelFlag& cancel);
// archives what was delivered and removes a mailed package. An undelivered package is
// neither archived nor removed, and the text says where it is.
TSendOutcome FinishSend(TDbDatabase& db, const TPreparedSend& prepared, TSendOutcome delivered);

// The three steps in a row, on one thread.
TSendOutcome SendCertificate(TSendContext& context, const TSendRequest& request);
