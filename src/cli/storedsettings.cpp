/*
 * Gives the command-line tools the stored main settings, interface language and signing library.
 * The settings are read from the file on each call.
 */
#include "storedsettings.h"

#include "base/langtext.h"
#include "base/xmlinifile.h"
#include "signing/edslibrary.h"
#include "signing/librarylocation.h"
#include "signing/signingoperations.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

TMainWindowSettings ReadStoredMainSettings(TMailParams& mail)
{
    const TXmlIniFile ini;
    TMainWindowSettings window;
    ReadMainSettingsLines(ini.ReadSectionValues(u"main"_s, u"PrivateSettings"_s), window, mail);
    return window;
}

void UseStoredLanguage(const TMainWindowSettings& window)
{
    // Any stored value other than LangRussian selects Ukrainian.
    SetCurrentLanguage(window.currentLanguage == LangRussian ? LangRussian : LangUkrainian);
}

std::unique_ptr<TSigningOperations> OpenStoredSigningLibrary(QTextStream& err)
{
    auto signing =
        std::make_unique<TSigningOperations>(FindEdsLibraryFolder(EdsLibraryPathSetting()));
    // The handler holds a reference to err, so the stream must outlive the returned object.
    signing->setLoadErrorHandler([&err](const QString& text) {
        err << "plemoctl: " << PickLangText(EdsInitErrorText()) << ": " << PickLangText(text)
            << '\n';
    });
    return signing;
}
