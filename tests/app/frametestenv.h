#pragma once

#include "app/mainfrm.h"
#include "app/startup.h"
#include "base/langtext.h"
#include "base/windowmessages.h"
#include "support/envguard.h"
#include "widgets/messageboxdlg.h"
#include "widgets/printercheck.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// A program folder of its own for one start of the program inside a test: the settings
// file and the database live there, and the current folder points at it too (a second
// start makes its "imfxfiles" folder there).
class TFrameTestHome
{
public:
    TFrameTestHome() : FHomeGuard("PLEMO_HOME", QFile::encodeName(FHome.path()))
    {
        FOldCurrent = QDir::currentPath();
        QDir::setCurrent(FHome.path());
    }
    ~TFrameTestHome() { QDir::setCurrent(FOldCurrent); }
    QString path() const { return FHome.path(); }

private:
    QTemporaryDir FHome;
    EnvGuard FHomeGuard;
    QString FOldCurrent;
};

// The splash stays two and a half seconds at every start. Once it has asked the main window
// to bind the register, which is all it does, a test closes it instead of waiting out its time.
class TSplashCloser : public QObject
{
public:
    TSplashCloser() { qApp->installEventFilter(this); }
    ~TSplashCloser() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::Type(WM_LISTREADY) && target == MainFrm() &&
            static_cast<TWindowMessage*>(event)->wParam == 0) {
            QTimer::singleShot(0, this, [] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (auto* splash = qobject_cast<QDialog*>(window);
                        splash && splash->objectName() == u"AboutDlg"_s && splash->isVisible())
                        splash->accept();
                }
            });
        }
        return false;
    }
};

// Starts the program in the current program folder with a default printer present, so no
// warning box waits for an answer. False when the start failed.
inline bool StartProgram()
{
    SetDefaultPrinterProbe([] { return TDefaultPrinterState::Present; });
    const TSplashCloser closer;
    if (!RunStartup())
        return false;
    return QTest::qWaitForWindowExposed(MainFrm());
}

// Closes the window and ends the program as the program entry does.
inline void StopProgram()
{
    ShutdownApplication();
    SetDefaultPrinterProbe({});
    TMessageBoxDlg::SetNextAnswer(std::nullopt);
    SetCurrentLanguage(LangUkrainian);
}

#include "app/settingspage.h"
#include "certpage/certeditpage.h"
#include "register/registerview.h"
#include "storage/certdata.h"
#include "storage/dmremote.h"
#include "widgets/radiogroup.h"
#include "widgets/ribbon.h"

#include <QComboBox>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

// A part of a window found by its object name, as a user finds it on screen; a missing
// part ends the test with its name.
template <typename T = QWidget> T* Part(const QObject* window, const QString& name)
{
    T* part = window->findChild<T*>(name);
    if (!part)
        qFatal("%s has no %s named %s", qPrintable(window->objectName()),
               T::staticMetaObject.className(), qPrintable(name));
    return part;
}

// The main window's parts the tests use, each found by its object name.
struct TFrameParts
{
    explicit TFrameParts(const TMainFrm* frm)
        : rib(Part<TRibbon>(frm, u"rib"_s)), ribList(Part<TRibbonTab>(frm, u"ribList"_s)),
          ribEdit(Part<TRibbonTab>(frm, u"ribEdit"_s)),
          ribPrint(Part<TRibbonTab>(frm, u"ribPrint"_s)),
          ribSet(Part<TRibbonTab>(frm, u"ribSet"_s)), pages(Part<QStackedWidget>(frm, u"pages"_s)),
          ListPage(Part(frm, u"ListPage"_s)), EditPage(pages->widget(1)),
          PrintPage(Part(frm, u"PrintPage"_s)), SettingsView(frm->findChild<TSettingsPage*>()),
          cbZoom(Part<QComboBox>(frm, u"cbZoom"_s)),
          cbLanguage(Part<QComboBox>(frm, u"cbLanguage"_s)),
          rgPrintBlank(Part<TRadioGroup>(frm, u"rgPrintBlank"_s)),
          btnPrintMenu(Part<QMenu>(frm, u"btnPrintMenu"_s)),
          rbHandCursor(Part<QRadioButton>(frm, u"rbHandCursor"_s)),
          ZoomBar(Part<QSlider>(frm, u"ZoomBar"_s)), CertPage(frm->findChild<TCertEditPage*>()),
          RegisterView(frm->findChild<TRegisterView*>())
    {}
    TRibbon* rib;
    TRibbonTab* ribList;
    TRibbonTab* ribEdit;
    TRibbonTab* ribPrint;
    TRibbonTab* ribSet;
    QStackedWidget* pages;
    QWidget* ListPage;
    QWidget* EditPage;
    QWidget* PrintPage;
    TSettingsPage* SettingsView;
    QComboBox* cbZoom;
    QComboBox* cbLanguage;
    TRadioGroup* rgPrintBlank;
    QMenu* btnPrintMenu;
    QRadioButton* rbHandCursor;
    QSlider* ZoomBar;
    TCertEditPage* CertPage;
    TRegisterView* RegisterView;
};

inline TFrameParts Ui(const TMainFrm* frm)
{
    return TFrameParts(frm);
}

// Clicks a ribbon tab as the user would.
inline void ClickTab(TMainFrm* frm, TRibbonTab* tab)
{
    QTabBar* bar = Ui(frm).rib->TabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Ui(frm).rib->IndexOf(tab)).center());
}

// Clicks a ribbon button of the active tab as the user would.
inline void ClickRibbonButton(TMainFrm* frm, const QString& name)
{
    for (QToolButton* button : Ui(frm).rib->findChildren<QToolButton*>(name)) {
        if (button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    qFatal("no visible ribbon button %s", qPrintable(name));
}

// Adds a certificate to the register behind the window's back, as another program would.
inline bool AddCertificate(TMainFrm* frm, int corId)
{
    TDbTable list;
    const bool added = dmRemote().OpenTable(list, u"cert"_s, false, u"cor_id"_s, CertDataAlias) &&
                       list.append() && list.setField(u"cor_id", corId) &&
                       list.setField(u"cor_number", QStringLiteral("UA/AA %1").arg(corId)) &&
                       list.post();
    // As after a save: the register moves to the new certificate.
    SendWindowMessage(frm, WM_LOCATECERT, nullptr, corId);
    return added;
}
