// The main window's settings: the section "main" and the signature library folder.
#include "mainfrm.h"

#include "base/langtext.h"
#include "base/xmlinifile.h"
#include "settings/mailparams.h"
#include "settings/mainsettings.h"
#include "settingspage.h"
#include "widgets/formsettings.h"
#include "widgets/previewcursors.h"
#include "widgets/radiogroup.h"
#include "widgets/skins.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

namespace {
// Carries the main window's settings between the stored section and the controls. Loading turns
// the section's lines into a TMainWindowSettings and sets the controls from it, and saving
// collects the same structure from the controls and writes it back. The mail parameters travel in
// the same lines through the shared MailParams object. The signature library path is kept apart
// from those lines, with its own read and write calls.
const QString MainSection = u"main"_s;
} // namespace

void TMainFrm::LoadMainSettings()
{
    const QStringList lines = LoadFormSettings(this, MainSection, true);
    if (lines.isEmpty()) {
        // A first start: the skin stays the default one, not applied.
        rbZoomCursor->setChecked(true);
        // The same number that a stored cursor value of 1 gives below.
        PreviewCursor = ZoomCursorNumber;
        rgPrintBlank->SetValue(3);
        return;
    }
    TMainWindowSettings window;
    ReadMainSettingsLines(lines, window, MailParams());
    // Any stored language other than Russian, including an unknown number, becomes Ukrainian.
    const quint16 language = window.currentLanguage == LangRussian ? LangRussian : LangUkrainian;
    SetCurrentLanguage(language);
    cbLanguage->setCurrentIndex(cbLanguage->findData(int(language)));
    ZoomBar->setValue(window.currentZoom);
    // SetValue reports whether the stored number matches one of the options; if not, option 3 is
    // taken, as on a first start.
    if (!rgPrintBlank->SetValue(window.printBlank))
        rgPrintBlank->SetValue(3);
    // Only 0 and 1 have a radio button; for other values the buttons keep their state and just the
    // box below follows.
    if (window.zoomPage == 0)
        rbFitPage->setChecked(true);
    else if (window.zoomPage == 1)
        rbFitWidth->setChecked(true);
    cbZoom->setCurrentIndex(window.zoomPage);
    if (window.pages == 1)
        rbOnePage->setChecked(true);
    else if (window.pages == 2)
        rbTwoPages->setChecked(true);
    cbGrid->setChecked(window.grid == 1);
    // Anything but 2 counts as 1, so a damaged value still selects one of the two cursors.
    const int cursor = window.cursor == 2 ? 2 : 1;
    (cursor == 1 ? rbZoomCursor : rbHandCursor)->setChecked(true);
    // Stored cursors count from 1: 1 gives ZoomCursorNumber and 2 gives ZoomCursorNumber + 1.
    PreviewCursor = cursor + ZoomCursorNumber - 1;
    edTopMargin->setValue(window.marginTop);
    edRightMargin->setValue(window.marginRight);
    edBotMargin->setValue(window.marginBottom);
    edLeftMargin->setValue(window.marginLeft);
    ApplySkin(window.appSkinName);
}

void TMainFrm::SaveMainSettings()
{
    TMainWindowSettings window;
    window.currentLanguage = CurrentLanguage();
    window.currentZoom = ZoomBar->value();
    // A value of 0 is replaced by 3, the default that loading uses too.
    window.printBlank = rgPrintBlank->Value() ? rgPrintBlank->Value() : 3;
    // A combo box without a selection has index -1, which is stored as 0, the fit page mode.
    window.zoomPage = qMax(0, cbZoom->currentIndex());
    window.pages = rbOnePage->isChecked() ? 1 : 2;
    window.grid = cbGrid->isChecked() ? 1 : 0;
    window.cursor = rbZoomCursor->isChecked() ? 1 : 2;
    window.marginTop = edTopMargin->value();
    window.marginRight = edRightMargin->value();
    window.marginBottom = edBotMargin->value();
    window.marginLeft = edLeftMargin->value();
    window.appSkinName = CurrentSkinName();
    window.imfxPath = SettingsView->edIMFXpath->text();

    TXmlIniFile ini;
    // Both writes go through the one ini object.
    SaveFormSettings(ini, this, MainSection, BuildMainSettingsLines(window, MailParams()), false);
    WriteEdsLibraryPath(ini, MailParams().EDSPath);
}

void TMainFrm::readEdsLibraryPath()
{
    const TXmlIniFile ini;
    // SaveMainSettings writes this same field back, so the path read here is kept unless it is
    // changed in between.
    MailParams().EDSPath = ReadEdsLibraryPath(ini);
}

void TMainFrm::fillSettingsPage()
{
    SettingsView->FillSettingsPage();
}
