// The register's package commands: export of the current certificate to an .imfx file and
// import of a package into the register.
#include "mainfrm.h"

#include "base/currentfolderguard.h"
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
#include "settingspage.h"
#include "storage/certdata.h"
#include "storage/dmremote.h"
#include "widgets/filechoice.h"
#include "widgets/messageboxdlg.h"
#include "widgets/ribbon.h"
#include "widgets/showerrors.h"

#include <QDebug>
#include <QDir>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString WarningCaption = u"Предупреждение|Попередження"_s;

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
    connect(SettingsView->btnRunEDSDialog, &QPushButton::clicked, FExchange.get(),
            &TRegisterExchange::showLibrarySettings);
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
    importPackageFile(path);
}

void TMainFrm::OpenPackageFile(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // The register's import command belongs to the list; the editor's work is not left.
    if (WndState != wsList || !dmRemote().GetDatabase(CertDataAlias)) {
        warn(PickLangText(u"Файл %1 не загружен: сначала закончите редактирование сертификата "
                          u"и откройте файл снова.|Файл %1 не внесено: спочатку завершіть "
                          u"редагування сертифіката і відкрийте файл знову."_s)
                 .arg(shown));
        return;
    }
    if (ShowMessageDlg(PickLangText(u"Внести данные из файла %1 в базу данных сертификатов?|"
                                    u"Внести дані з файлу %1 до бази даних сертифікатів?"_s)
                           .arg(shown),
                       PickLangText(PackageCaption), 0, false, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    importPackageFile(path);
}

// The import itself, after the user chose or confirmed the file.
void TMainFrm::importPackageFile(const QString& path)
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    if (!db)
        return;
    const TImportResult result = ImportPackage(*db, path, documentList());
    if (!result.ignored.isEmpty())
        qInfo().noquote() << "import" << path << "- not read:" << result.ignored.join(u", "_s);
    if (result.lastCorId <= 0) {
        if (!result.error.isEmpty())
            qWarning().noquote() << "import" << path << "-" << result.error;
        warn(ImportFailureText(result, path));
        return;
    }
    for (const QString& unmoved : result.unmovedFiles)
        qWarning().noquote() << "import" << path << "- page file not moved in:" << unmoved;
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
            connect(button, &QToolButton::clicked, this, [this, button] {
                // The page's own button is the anchor the window places itself by.
                openDocuments(button->objectName() == u"btnSmallAddImages"_s
                                  ? std::optional(button->mapToGlobal(QPoint(0, button->height())))
                                  : std::nullopt);
            });
    }
}

void TMainFrm::openDocuments(std::optional<QPoint> anchor)
{
    if (CertPage)
        OpenCertDocuments(documentList(), this, anchor);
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
