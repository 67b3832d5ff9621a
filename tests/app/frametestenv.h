#pragma once

#include "base/langtext.h"
#include "app/mainfrm.h"
#include "base/windowmessages.h"
#include "widgets/messageboxdlg.h"
#include "widgets/printercheck.h"
#include "app/startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A program folder of its own for one start of the program inside a test: the settings
// file and the database live there, and the current folder points at it too (a second
// start makes its "imfxfiles" folder there).
class TFrameTestHome
{
public:
    TFrameTestHome()
    {
        FOldCurrent = QDir::currentPath();
        qputenv("PLEMO_HOME", QFile::encodeName(FHome.path()));
        QDir::setCurrent(FHome.path());
    }
    ~TFrameTestHome()
    {
        QDir::setCurrent(FOldCurrent);
        qunsetenv("PLEMO_HOME");
    }
    QString path() const { return FHome.path(); }

private:
    QTemporaryDir FHome;
    QString FOldCurrent;
};

// Starts the program in the current program folder with a default printer present, so no
// warning box waits for an answer. False when the start failed.
inline bool StartProgram()
{
    SetDefaultPrinterProbe([] { return TDefaultPrinterState::Present; });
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

#include "widgets/ribbon.h"

#include <QTabBar>

// Clicks a ribbon tab as the user would.
inline void ClickTab(TMainFrm* frm, TRibbonTab* tab)
{
    QTabBar* bar = frm->rib->TabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(frm->rib->IndexOf(tab)).center());
}

// Adds a certificate to the register.
inline bool AddCertificate(TMainFrm* frm, int corId)
{
    TDbTable& list = frm->ListTable;
    const bool added = list.append() && list.setField(u"cor_id", corId) &&
                       list.setField(u"cor_number", QStringLiteral("UA/AA %1").arg(corId)) &&
                       list.post();
    list.refresh();
    // As after a save: the register moves to the new certificate.
    SendWindowMessage(frm, WM_LOCATECERT, nullptr, corId);
    return added;
}
