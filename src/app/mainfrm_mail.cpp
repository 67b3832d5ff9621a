// The register's exchange commands: a certificate signed, wrapped and delivered to customs,
// and the customs replies read back.
#include "mainfrm.h"

#include "base/langtext.h"
#include "mail/edsmailparam.h"
#include "mail/frmimportmanager.h"
#include "mail/sendcertificate.h"
#include "mail/sendprogress.h"
#include "settings/mailparams.h"
#include "signing/edslibrary.h"
#include "signing/librarylocation.h"
#include "signing/signingoperations.h"
#include "storage/certdata.h"
#include "storage/dmremote.h"
#include "widgets/messageboxdlg.h"
#include "widgets/ribbon.h"

#include <QApplication>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

// Each button of the name is connected, because a command may appear on more than one ribbon tab.
void TMainFrm::bindMailCommands()
{
    for (QToolButton* button : rib->findChildren<QToolButton*>(u"btnSendMail"_s))
        connect(button, &QToolButton::clicked, this, &TMainFrm::btnSendMailClick);
    for (QToolButton* button : rib->findChildren<QToolButton*>(u"btnMailList"_s))
        connect(button, &QToolButton::clicked, this, &TMainFrm::btnMailListClick);
}

void TMainFrm::btnMailListClick()
{
    TfrmImportManager::Execute(dmRemote().GetDatabase(CertDataAlias), this, &signing());
}

// One signing library for the session, so the key is read once.
TSigningOperations& TMainFrm::signing()
{
    if (!FSigning) {
        // The folder is looked up at the first use and kept with the object, so later calls do not
        // read the path setting again.
        FSigning =
            std::make_unique<TSigningOperations>(FindEdsLibraryFolder(EdsLibraryPathSetting()));
        FSigning->setLoadErrorHandler([](const QString& text) {
            ShowMessageDlg(PickLangText(text), PickLangText(EdsInitErrorText()), 0, false,
                           MB_OK | MB_ICONSTOP);
        });
    }
    return *FSigning;
}

void TMainFrm::btnSendMailClick()
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    // A key of 0 or less means there is no certificate to send, and the command ends before any
    // dialog about sending.
    const qint64 corId = certificateReadyForExport();
    if (!db || corId <= 0)
        return;
    TMailParams& params = MailParams();
    // The dialog works on a copy of the stored parameters. If it is cancelled, nothing is sent and
    // the settings are not saved here.
    TEDSMailParamValues values{params.SmtpMailAddr, params.DuaneCode, params.AddDuaneCode,
                               params.UseSoap};
    if (!TEDSMailParam::Execute(this, values, true))
        return;
    // The request takes the values as the dialog left them, not the ones it started from.
    TSendRequest request;
    request.corId = corId;
    request.senderAddress = values.senderAddress;
    request.duaneCode = values.duaneCode;
    request.addDuaneCode = values.addDuaneCode;
    request.useWeb = values.useSoap;
    // The context holds references to the database, the parameters and the documents list, and a
    // callback for signing. Because signing() is called inside the callback, the signing object is
    // created only when a signature is first asked for.
    TSendContext context{*db,
                         params,
                         documentList(),
                         [this](const QStringList& files, const QString& ext, QString* error) {
                             return signing().SignFiles(files, ext, error);
                         },
                         {}};
    const TSendOutcome outcome = SendWithProgress(this, *db, context, request);
    // The settings are saved whatever the outcome, before the message box waits for the user.
    SaveMainSettings();
    // An outcome that is neither information nor a warning is shown with the stop icon.
    const int icon = outcome.icon == TSendOutcome::Information ? MB_ICONINFORMATION
                     : outcome.icon == TSendOutcome::Warning   ? MB_ICONWARNING
                                                               : MB_ICONSTOP;
    ShowMessageDlg(outcome.text, outcome.title, 0, false, MB_OK | icon);
}
