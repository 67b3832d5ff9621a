#include "registerexchange.h"

#include "base/currentfolderguard.h"
#include "base/langtext.h"
#include "mail/edsmailparam.h"
#include "mail/frmimportmanager.h"
#include "mail/sendprogress.h"
#include "packages/imfxexport.h"
#include "packages/packagedialog.h"
#include "settings/mailparams.h"
#include "signing/edslibrary.h"
#include "signing/librarylocation.h"
#include "signing/signingoperations.h"
#include "storage/certdata.h"
#include "storage/dmremote.h"
#include "widgets/filechoice.h"
#include "widgets/messageboxdlg.h"
#include "widgets/ribbon.h"

#include <QDir>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

TRegisterExchange::TRegisterExchange(THost host, QObject* parent)
    : QObject(parent), FHost(std::move(host))
{}

TRegisterExchange::~TRegisterExchange() = default;

void TRegisterExchange::bind(TRibbon* ribbon)
{
    for (QToolButton* button : ribbon->findChildren<QToolButton*>(u"btnIMFX"_s))
        connect(button, &QToolButton::clicked, this, &TRegisterExchange::btnIMFXClick);
    for (QToolButton* button : ribbon->findChildren<QToolButton*>(u"btnSendMail"_s))
        connect(button, &QToolButton::clicked, this, &TRegisterExchange::btnSendMailClick);
    for (QToolButton* button : ribbon->findChildren<QToolButton*>(u"btnMailList"_s))
        connect(button, &QToolButton::clicked, this, &TRegisterExchange::btnMailListClick);
}

void TRegisterExchange::showLibrarySettings()
{
    signing().ShowLibrarySettings();
}

TSigningOperations& TRegisterExchange::signing()
{
    if (!FSigning) {
        FSigning =
            std::make_unique<TSigningOperations>(FindEdsLibraryFolder(EdsLibraryPathSetting()));
        FSigning->setLoadErrorHandler([](const QString& text) {
            ShowMessageDlg(PickLangText(text), PickLangText(EdsInitErrorText()), 0, false,
                           MB_OK | MB_ICONSTOP);
        });
    }
    return *FSigning;
}

void TRegisterExchange::btnIMFXClick()
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    const qint64 corId = FHost.readyCertificate();
    if (!db || corId <= 0)
        return;
    const TCurrentFolderGuard folder;
    const TPackageDialogSetup setup = PreparePackageDialog();
    TFileChoice choice;
    choice.folder = setup.folder;
    choice.filter = setup.filter;
    choice.defaultSuffix = setup.defaultSuffix;
    choice.fileName = ProposedPackageName(corId);
    const QString path = ChooseSaveFile(FHost.window, choice);
    if (path.isEmpty())
        return;
    const TExportResult result = ExportPackage(*db, corId, path, FHost.documents());
    if (!result.ok) {
        ShowMessageDlg(ExportFailedText(result.error), PickLangText(u"Предупреждение|Попередження"),
                       0, false, MB_OK | MB_ICONWARNING);
        return;
    }
    ShowMessageDlg(ExportDoneText(QDir::toNativeSeparators(path)), PickLangText(PackageCaption), 0,
                   false, MB_OK | MB_ICONINFORMATION);
    RememberPackageFolder(path);
}

void TRegisterExchange::btnMailListClick()
{
    TfrmImportManager::Execute(dmRemote().GetDatabase(CertDataAlias), FHost.window, &signing());
}

void TRegisterExchange::btnSendMailClick()
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    const qint64 corId = FHost.readyCertificate();
    if (!db || corId <= 0)
        return;
    TMailParams& params = MailParams();
    TEDSMailParamValues values{params.SmtpMailAddr, params.DuaneCode, params.AddDuaneCode,
                               params.UseSoap};
    if (!TEDSMailParam::Execute(FHost.window, values, true))
        return;
    TSendRequest request;
    request.corId = corId;
    request.senderAddress = values.senderAddress;
    request.duaneCode = values.duaneCode;
    request.addDuaneCode = values.addDuaneCode;
    request.useWeb = values.useSoap;
    TSendContext context{*db,
                         params,
                         FHost.documents(),
                         [this](const QStringList& files, const QString& ext, QString* error) {
                             return signing().SignFiles(files, ext, error);
                         },
                         {}};
    const TSendOutcome outcome = SendWithProgress(FHost.window, *db, context, request);
    FHost.saveSettings();
    const int icon = outcome.icon == TSendOutcome::Information ? MB_ICONINFORMATION
                     : outcome.icon == TSendOutcome::Warning   ? MB_ICONWARNING
                                                               : MB_ICONSTOP;
    ShowMessageDlg(outcome.text, outcome.title, 0, false, MB_OK | icon);
}
