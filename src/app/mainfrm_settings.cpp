// The main window's settings: the section "main" and the signature library folder.
#include "mainfrm.h"

#include "base/langtext.h"
#include "base/xmlinifile.h"
#include "printview.h"
#include "settings/mailparams.h"
#include "settings/mainsettings.h"
#include "settingspage.h"
#include "widgets/formsettings.h"
#include "widgets/skins.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString MainSection = u"main"_s;
} // namespace

void TMainFrm::LoadMainSettings()
{
    const QStringList lines = LoadFormSettings(this, MainSection, true);
    if (lines.isEmpty()) {
        // A first start: the skin stays the default one, not applied.
        PrintPage->loadFirstStartSettings();
        // Language and zoom also stay as they are, since no stored values exist to replace them.
        return;
    }
    TMainWindowSettings window;
    ReadMainSettingsLines(lines, window, MailParams());
    // Any stored number other than LangRussian, even an unknown one, becomes LangUkrainian, so
    // findData below searches for one of these two only.
    const quint16 language = window.currentLanguage == LangRussian ? LangRussian : LangUkrainian;
    SetCurrentLanguage(language);
    cbLanguage->setCurrentIndex(cbLanguage->findData(int(language)));
    ZoomBar->setValue(window.currentZoom);
    PrintPage->loadSettings(window);
    ApplySkin(window.appSkinName);
}

// Collects the values from where they live: language and skin from the global state, zoom from the
// slider, print options from the print page and the IMFX path from the settings page's edit box.
void TMainFrm::SaveMainSettings()
{
    TMainWindowSettings window;
    window.currentLanguage = CurrentLanguage();
    window.currentZoom = ZoomBar->value();
    PrintPage->saveSettings(window);
    window.appSkinName = CurrentSkinName();
    window.imfxPath = SettingsView->edIMFXpath->text();

    TXmlIniFile ini;
    SaveFormSettings(ini, this, MainSection, BuildMainSettingsLines(window, MailParams()), false);
    // The library path goes into the same ini but apart from the main section's lines, which is
    // why readEdsLibraryPath reads it separately, called from DeferredInit.
    WriteEdsLibraryPath(ini, MailParams().EDSPath);
}

void TMainFrm::readEdsLibraryPath()
{
    const TXmlIniFile ini;
    MailParams().EDSPath = ReadEdsLibraryPath(ini);
}

void TMainFrm::fillSettingsPage()
{
    SettingsView->FillSettingsPage();
}
