#include "registerpackages.h"

#include "base/currentfolderguard.h"
#include "base/langtext.h"
#include "base/windowmessages.h"
#include "certpage/certeditpage.h"
#include "certpage/requiredfields.h"
#include "packages/imfxexport.h"
#include "packages/imfximport.h"
#include "packages/packagedialog.h"
#include "register/registerview.h"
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

TRegisterPackages::TRegisterPackages(THost host, QObject* parent)
    : QObject(parent), FHost(std::move(host))
{}

void TRegisterPackages::bind(TRibbon* ribbon)
{
    if (auto* button = ribbon->findChild<QToolButton*>(u"btnImportIMFX"_s))
        connect(button, &QToolButton::clicked, this, &TRegisterPackages::btnImportIMFXClick);
}

qint64 TRegisterPackages::certificateReadyForExport()
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    TRegisterView* registerView = FHost.registerView();
    TCertEditPage* editor = FHost.editor();
    if (!db || !registerView || !editor)
        return 0;
    if (!FHost.onList()) {
        if (!editor->SaveBeforeExport())
            return 0;
        return editor->corId();
    }
    const qint64 corId = registerView->currentCorId();
    if (corId <= 0)
        return 0;
    const QList<TRuleFailure> failures = CheckStoredCertificate(*db, corId);
    if (failures.isEmpty())
        return corId;
    TErrorList list;
    for (const TRuleFailure& failure : failures)
        list.append({failure.text, nullptr});
    return ShowErrorList(FHost.window, PickLangText(ExportQuestion), list) ? corId : 0;
}

void TRegisterPackages::settleAbandonedImports()
{
    if (TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias))
        RemoveAbandonedImportFiles(*db, ImportImagesFolder());
}

void TRegisterPackages::btnImportIMFXClick()
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    if (!db)
        return;
    const TCurrentFolderGuard folder;
    TFileChoice choice = packageChoice();
    const QString path = ChooseOpenFiles(FHost.window, choice, false).value(0);
    if (path.isEmpty())
        return;
    RememberPackageFolder(path);
    importPackageFile(path);
}

void TRegisterPackages::OpenPackageFile(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // The register's import command belongs to the list; the editor's work is not left.
    if (!FHost.onList() || !dmRemote().GetDatabase(CertDataAlias)) {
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

void TRegisterPackages::importPackageFile(const QString& path)
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    if (!db)
        return;
    const TImportResult result = ImportPackage(*db, path, FHost.documents());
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
    PostWindowMessage(FHost.window, WM_LOCATECERT, nullptr, result.lastCorId, result.newClients);
}
