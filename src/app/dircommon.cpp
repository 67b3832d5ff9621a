/*
 * Ties the common settings to the lifetime of one object, which a file-local pointer makes
 * reachable from elsewhere.
 */
#include "dircommon.h"

#include "base/guitranslations.h"
#include "base/langtext.h"
#include "base/xmlinifile.h"
#include "settings/commonsettings.h"

namespace {

TDirCommon* instance = nullptr;

} // namespace

TDirCommon::TDirCommon()
{
    instance = this;
    {
        const TXmlIniFile ini;
        ReadCommonSettings(ini);
    }
    // Must follow the read above, which is what brings in the stored interface language.
    SetLocalizerLocale(CurrentLanguage());
}

TDirCommon::~TDirCommon()
{
    {
        TXmlIniFile ini;
        WriteCommonSettings(ini);
    }
    if (instance == this)
        instance = nullptr;
}

void TDirCommon::SetLocalizerLocale(unsigned short language)
{
    ApplyGuiTranslations(language);
}

TDirCommon* DirCommon()
{
    return instance;
}
