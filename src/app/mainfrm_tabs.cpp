// Switching the ribbon tabs and with them the pages and the window's mode.
#include "mainfrm.h"

#include "base/langtext.h"
#include "base/windowmessages.h"
#include "certpage/certeditpage.h"
#include "printview.h"
#include "register/registerview.h"
#include "settingspage.h"
#include "widgets/messageboxdlg.h"
#include "widgets/radiogroup.h"
#include "widgets/ribbon.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

using namespace Qt::Literals::StringLiterals;

// Decides whether the ribbon may move to another tab and brings the page stack and the window's
// mode in line with it. Each tab has its own switch method; those for the list and for printing
// can refuse, and nothing is switched while the register's table is closed. WndState is the shared
// state: it tells leaveEditor whether a certificate is being edited, so it must change only after
// that check. The buttons' handlers ask the ribbon for a tab, and some also set the page directly.
bool TMainFrm::ribTabChanging(TRibbonTab* newTab)
{
    if (!ListTable.isOpen())
        return false;
    if (newTab == ribList)
        return switchToList();
    else if (newTab == ribEdit)
        switchToEdit();
    else if (newTab == ribPrint)
        return switchToPrint();
    else if (newTab == ribSet)
        switchToSettings();
    return true;
}

void TMainFrm::ribTabChanged(TRibbonTab* tab)
{
    // The parameters tab shows only while it is the active one.
    if (tab != ribSet)
        rib->SetTabVisible(ribSet, false);
}

// Leaving the editor asks about its changes and then ends its work on the certificate, and
// with it the edit lock; false when the user's wanted save did not happen.
bool TMainFrm::leaveEditor()
{
    if (!editorOpen())
        return true;
    if (!CertPage->AskSaveChanges(false))
        return false;
    CertPage->CloseCertificate();
    return true;
}

bool TMainFrm::switchToList()
{
    // Must come before WndState changes: with wsList already set, leaveEditor would skip the
    // question and the closing.
    if (!leaveEditor())
        return false;
    pages->setCurrentWidget(ListPage);
    WndState = wsList;
    updateModeTexts();
    return true;
}

// The status bar's mode text (and on the list the record count) for the current mode.
void TMainFrm::updateModeTexts()
{
    switch (WndState) {
    case wsList:
        SetStatusText(0, PickLangText(u"Сертификаты: список|Сертифікати: перелік"));
        // The other modes do not touch this field; pagesChange empties it when a page other than
        // the first is shown.
        SetStatusText(1, ListTable.isOpen()
                             ? PickLangText(u"позиций: %1|рядків: %1").arg(ListRecordCount())
                             : QString());
        break;
    case wsNew:
        SetStatusText(0, PickLangText(u"Сертификаты: новый|Сертифікати: новий"));
        break;
    case wsEdit:
        SetStatusText(0, PickLangText(u"Сертификаты: редактирование|Сертифікати: редагування"));
        break;
    case wsPrint:
        SetStatusText(0, PickLangText(u"Сертификаты: печать|Сертифікати: друк"));
        break;
    case wsSettings:
        SetStatusText(0, PickLangText(u"Сертификаты: параметры|Сертифікати: параметри"));
        break;
    }
}

void TMainFrm::switchToEdit()
{
    // A certificate left open (on the way to the parameters) is taken up again as it was.
    if (!editorOpen()) {
        const bool wasInitialized = Initialized;
        Initialized = false;
        PrepareNewCertificate();
        if (!ListTable.isEmpty())
            LoadCertificate();
        Initialized = wasInitialized;
    }
    pages->setCurrentWidget(EditPage);
    WndState = editorState();
    updateModeTexts();
}

bool TMainFrm::editorOpen() const
{
    return CertPage && CertPage->isOpen();
}

TWndState TMainFrm::editorState() const
{
    return CertPage && CertPage->editState() == TCertEditPage::TEditState::Edit ? wsEdit : wsNew;
}

bool TMainFrm::switchToPrint()
{
    // Asked first: a save may put the first certificate into the register.
    if (editorOpen() && !CertPage->AskSaveChanges(false))
        return false;
    // Nothing to compose without a certificate, from whichever tab; the editor stays as it
    // is then.
    if (ListTable.isEmpty())
        return false;
    if (editorOpen())
        CertPage->CloseCertificate();
    if (WndState != wsPrint)
        PrintPage->ComposePrintPages(PrintPage->mode());
    pages->setCurrentWidget(PrintPage);
    WndState = wsPrint;
    updateModeTexts();
    return true;
}

void TMainFrm::switchToSettings()
{
    // The page opens at its top, wherever it was scrolled to last time.
    sbSet->verticalScrollBar()->setValue(0);
    fillSettingsPage();
    pages->setCurrentWidget(SettingsPage);
    WndState = wsSettings;
    updateModeTexts();
}

void TMainFrm::pagesChange(int index)
{
    if (index > 0)
        SetStatusText(1, QString());
    ZoomContainer->setVisible(index == 0 || index == 1);
    if (pages->widget(index) == PrintPage)
        PostWindowMessage(this, WM_FOCUSCONTROL, PrintPage->firstControl());
}

void TMainFrm::ShowListFirst()
{
    // With the list tab already active there is no tab change to bring up the page, so it is set
    // directly.
    if (rib->ActiveTab() == ribList)
        pages->setCurrentWidget(ListPage);
    else
        rib->SetActiveTab(ribList);
}

void TMainFrm::btnBackClick()
{
    rib->SetActiveTab(ribList);
}

bool TMainFrm::AskSaveChanges(bool closing)
{
    if (!editorOpen())
        return true;
    return CertPage->AskSaveChanges(closing);
}

void TMainFrm::btnSettingsClick()
{
    if (rib->ActiveTab() != ribSet)
        rib->SetActiveTab(ribSet);
    // The tab is checked again because the switch can be refused, for instance while the table is
    // closed; the page then stays as it is.
    if (rib->ActiveTab() == ribSet)
        pages->setCurrentWidget(SettingsPage);
}

void TMainFrm::leaveSettings()
{
    // The list tab is activated first, so that the parameters tab is not the active one when it is
    // hidden.
    rib->SetActiveTab(ribList);
    rib->SetTabVisible(ribSet, false);
    pages->setCurrentWidget(ListPage);
}
