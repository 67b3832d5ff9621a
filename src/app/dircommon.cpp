#include "dircommon.h"

#include "guitranslations.h"
#include "langtext.h"
#include "xmlinifile.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

TDirCommon* instance = nullptr;

// Interim reader of the section "common" until the settings code provides its own.
QString interimImfxFolder;

QString lineValue(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void readCommonSection(const TXmlIniFile& ini)
{
    const QStringList lines = ini.ReadSectionValues(u"common"_s, u"PrivateSettings"_s);
    if (lines.isEmpty())
        return;
    bool ok = false;
    const int language = lineValue(lines, u"Current_Language"_s).toInt(&ok);
    SetCurrentLanguage(ok && language == LangRussian ? LangRussian : LangUkrainian);
    interimImfxFolder = lineValue(lines, u"imfxFilesDir"_s);
    if (interimImfxFolder.isEmpty() || !QFileInfo(interimImfxFolder).isDir()) {
        interimImfxFolder = QDir::current().filePath(u"imfxfiles"_s);
        if (!QDir().mkpath(interimImfxFolder))
            interimImfxFolder.clear();
    }
}

void writeCommonSection(TXmlIniFile& ini)
{
    ini.WriteSection(u"common"_s, u"PrivateSettings"_s,
                     {u"Current_Language=%1"_s.arg(CurrentLanguage()),
                      u"imfxFilesDir="_s + interimImfxFolder, u"CurrentZoom=100"_s});
}

} // namespace

TDirCommon::TDirCommon()
{
    instance = this;
    {
        const TXmlIniFile ini;
        readCommonSection(ini);
    }
    SetLocalizerLocale(CurrentLanguage());
}

TDirCommon::~TDirCommon()
{
    {
        TXmlIniFile ini;
        writeCommonSection(ini);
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
