#include "startup.h"

#include "aboutdlg.h"
#include "base/langtext.h"
#include "base/programfolder.h"
#include "base/xmlinifile.h"
#include "dircommon.h"
#include "mainfrm.h"
#include "serverpickdlg.h"
#include "settings/passwordprotect.h"
#include "storage/connectdatabase.h"
#include "storage/dbaccess.h"
#include "storage/dmremote.h"
#include "widgets/messageboxdlg.h"

#include <QApplication>
#include <QDir>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

std::unique_ptr<TDirCommon> dirCommon;
std::unique_ptr<TMainFrm> mainFrm;

const QString CertData = u"CertData"_s;
const QString VersionFile = u"version.xml"_s;

void showDatabaseMessage(const QString& caption, const QString& text)
{
    ShowMessageDlg(text, caption, 0, false, MB_OK | MB_ICONWARNING);
}

void tellDatabaseUnreachable()
{
    ShowMessageDlg(PickLangText(u"Невозможно получить доступ к базе данных!|Неможливо отримати "
                                u"доступ до бази даних!"),
                   u"Предупреждение|Попередження"_s, 0, false, MB_OK | MB_ICONSTOP);
}

// Told once, after the window shows: a settings file that could not be read was kept
// aside, and a password key others could read was replaced.
void tellSettingsRepairs()
{
    if (const QString kept = TXmlIniFile::TakeKeptBrokenFile(); !kept.isEmpty()) {
        ShowMessageDlg(
            PickLangText(u"Файл настроек не удалось прочитать. Он сохранён как %1, настройки "
                         u"начаты заново.|Файл налаштувань не вдалося прочитати. Його збережено "
                         u"як %1, налаштування почато заново."_s)
                .arg(QDir::toNativeSeparators(kept)),
            u"Предупреждение|Попередження"_s, 0, false, MB_OK | MB_ICONWARNING);
    }
    if (TakePasswordKeyReplaced()) {
        ShowMessageDlg(PickLangText(u"Ключ защиты паролей был доступен другим пользователям и "
                                    u"заменён новым. Введите пароли почты заново на странице "
                                    u"параметров.|Ключ захисту паролів був доступний іншим "
                                    u"користувачам і замінений новим. Введіть паролі пошти знову "
                                    u"на сторінці параметрів."_s),
                       u"Предупреждение|Попередження"_s, 0, false, MB_OK | MB_ICONWARNING);
    }
}

void finishStartup(TMainFrm& frm)
{
    // The splash asks the window to bind the register while it shows.
    ShowAbout(true, &frm);
    frm.SetStatusText(0, PickLangText(u"Сертификаты: список|Сертифікати: перелік"));
    frm.SetStatusText(1, PickLangText(u"позиций: %1|позицій: %1").arg(frm.ListRecordCount()));
    frm.ApplyEditorZoom();
    frm.ShowListFirst();
    frm.Initialized = true;
}

} // namespace

bool RunStartup()
{
    // Closing the splash while the main window is still hidden must not end the program.
    const bool quitOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    dirCommon = std::make_unique<TDirCommon>();
    mainFrm = std::make_unique<TMainFrm>();
    SetDatabaseMessageHandler(showDatabaseMessage);
    // A server found on the network is used only when the user picks it.
    SetServerChooser(PickOfferedServer);
    const int connected = ConnectDatabase({{CertData, DatabaseFolder}}, DatabaseFolder, true);
    if (connected == ConnectServerNotSetUp) {
        // Already told: the office must make the register first.
        mainFrm.reset();
        dirCommon.reset();
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
        return false;
    }
    // A failing patch keeps its file for the next start and is not shown.
    PatchDatabase(CertData, VersionFile);
    mainFrm->LoadMainSettings();
    mainFrm->ApplyLanguageCaptions();
    const bool opened = mainFrm->OpenTables();
    if (!opened) {
        tellDatabaseUnreachable();
        mainFrm->close();
    } else {
        finishStartup(*mainFrm);
        if (connected == ConnectedToEmbeddedInstead)
            mainFrm->ShowWorkingUnshared(
                TXmlIniFile().ReadString(u"DataBaseSettings"_s, u"ServerName"_s));
        mainFrm->show();
        tellSettingsRepairs();
    }
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
    return opened;
}

void ShutdownApplication()
{
    if (mainFrm) {
        mainFrm->close();
        mainFrm.reset();
    }
    dirCommon.reset();
    dmRemote().SetActive(false);
    FreeEmbeddedServer();
    SetServerChooser({});
}

TMainFrm* MainFrm()
{
    return mainFrm.get();
}

void RaiseMainWindow()
{
    TMainFrm* frm = mainFrm.get();
    if (!frm || !frm->isVisible())
        return;
    frm->setWindowState(frm->windowState() & ~Qt::WindowMinimized);
    frm->raise();
    frm->activateWindow();
}

void OpenPackageInMainWindow(const QString& path)
{
    RaiseMainWindow();
    if (TMainFrm* frm = mainFrm.get(); frm && frm->isVisible())
        frm->OpenPackageFile(path);
}
