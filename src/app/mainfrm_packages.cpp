// The register's package commands: export of the current certificate to an .imfx file and
// import of a package into the register.
#include "mainfrm.h"

#include "base/langtext.h"
#include "base/windowmessages.h"
#include "certpage/certeditpage.h"
#include "certpage/requiredfields.h"
#include "packages/frmcertdocuments.h"
#include "packages/imfxexport.h"
#include "packages/imfximagedocuments.h"
#include "packages/imfximport.h"
#include "packages/packagedialog.h"
#include "register/registerview.h"
#include "registerexchange.h"
#include "storage/certdata.h"
#include "storage/dmremote.h"
#include "widgets/filechoice.h"
#include "widgets/messageboxdlg.h"
#include "widgets/ribbon.h"
#include "widgets/showerrors.h"

#include <QDebug>
#include <QDir>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString WarningCaption = u"Предупреждение|Попередження"_s;

// The dialogs may move the process's current folder; it is put back on the way out.
class TCurrentFolderGuard
{
public:
    TCurrentFolderGuard() : FFolder(QDir::currentPath()) {}
    ~TCurrentFolderGuard() { QDir::setCurrent(FFolder); }
    TCurrentFolderGuard(const TCurrentFolderGuard&) = delete;
    TCurrentFolderGuard& operator=(const TCurrentFolderGuard&) = delete;

private:
    QString FFolder;
};

TFileChoice packageChoice()
{
    const TPackageDialogSetup setup = PreparePackageDialog();
    TFileChoice choice;
    choice.folder = setup.folder;
    choice.filter = setup.filter;
    choice.defaultSuffix = setup.defaultSuffix;
    return choice;
}

void warn(const QString& text)
{
    ShowMessageDlg(text, PickLangText(WarningCaption), 0, false, MB_OK | MB_ICONWARNING);
}

} // namespace

void TMainFrm::bindPackageCommands()
{
    FExchange = std::make_unique<TRegisterExchange>(
        TRegisterExchange::THost{this, [this] { return certificateReadyForExport(); },
                                 [this]() -> TImfxImageDocuments& { return documentList(); },
                                 [this] { SaveMainSettings(); }});
    FExchange->bind(rib);
    if (auto* button = rib->findChild<QToolButton*>(u"btnImportIMFX"_s))
        connect(button, &QToolButton::clicked, this, &TMainFrm::btnImportIMFXClick);
}

// The stored certificate must be ready: the editor's changes saved, or the stored one checked
// and its gaps accepted. The key of the certificate to export, 0 to stop.
qint64 TMainFrm::certificateReadyForExport()
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    if (!db || !RegisterView || !CertPage)
        return 0;
    if (WndState != wsList) {
        if (!CertPage->SaveBeforeExport())
            return 0;
        return CertPage->corId();
    }
    const qint64 corId = RegisterView->currentCorId();
    if (corId <= 0)
        return 0;
    const QList<TRuleFailure> failures = CheckStoredCertificate(*db, corId);
    if (failures.isEmpty())
        return corId;
    TErrorList list;
    for (const TRuleFailure& failure : failures)
        list.append({failure.text, nullptr});
    return ShowErrorList(this, PickLangText(ExportQuestion), list) ? corId : 0;
}

void TMainFrm::btnImportIMFXClick()
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    if (!db)
        return;
    const TCurrentFolderGuard folder;
    TFileChoice choice = packageChoice();
    const QString path = ChooseOpenFiles(this, choice, false).value(0);
    if (path.isEmpty())
        return;
    RememberPackageFolder(path);
    const TImportResult result = ImportPackage(*db, path, documentList());
    if (!result.ignored.isEmpty())
        qInfo().noquote() << "import" << path << "- not read:" << result.ignored.join(u", "_s);
    if (result.lastCorId <= 0) {
        if (!result.error.isEmpty())
            qWarning().noquote() << "import" << path << "-" << result.error;
        warn(PickLangText(ImportMessageText(qMax(result.message, 0), u"%s"_s))
                 .replace(u"%s"_s, QDir::toNativeSeparators(path)));
        return;
    }
    ShowMessageDlg(ImportDoneText(QDir::toNativeSeparators(path)), PickLangText(PackageCaption), 0,
                   false, MB_OK | MB_ICONINFORMATION);
    PostWindowMessage(this, WM_LOCATECERT, nullptr, result.lastCorId, result.newClients);
}

// The attached documents of the certificate in the editor; the export and import use it too.
TImfxImageDocuments& TMainFrm::documentList()
{
    if (!DocImgList)
        DocImgList = std::make_unique<TImfxImageDocuments>();
    return *DocImgList;
}

void TMainFrm::bindDocumentCommands()
{
    for (const QString& name : {u"btnAddImages"_s, u"btnSmallAddImages"_s}) {
        for (QToolButton* button : findChildren<QToolButton*>(name))
            connect(button, &QToolButton::clicked, this, &TMainFrm::openDocuments);
    }
}

void TMainFrm::openDocuments()
{
    if (CertPage)
        OpenCertDocuments(documentList(), this);
}

// The list always holds the documents of the certificate in the editor, as stored; a copy
// keeps them to be stored under its new key.
void TMainFrm::followEditorDocuments(qint64 corId, bool asNew)
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    if (!db)
        return;
    if (FDocsWindow)
        FDocsWindow->close();
    documentList().SetCorID(*db, 0);
    documentList().SetCorID(*db, corId);
    if (asNew)
        documentList().MarkAsNew();
}

void TMainFrm::storeDocuments(qint64 corId)
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    QString error;
    if (db && !documentList().UpdateCorID(*db, corId, true, &error))
        qWarning().noquote() << "attached documents of certificate" << corId
                             << "not stored:" << error;
}
