/*
 * Loads and saves three preferences packed as "name=value" lines in one section: interface
 * language, IMFX folder and documents zoom. Language and zoom are handed to the setters in base,
 * while the folder lives here in a file-level variable behind its getter and setter. Writing takes
 * whatever these hold at that moment, so a read should come first or the stored choices are
 * replaced by the current ones.
 */
#include "commonsettings.h"

#include "base/docszoom.h"
#include "base/langtext.h"
#include "base/programfolder.h"
#include "base/xmlinifile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Section = u"common"_s;
const QString PrivateSettings = u"PrivateSettings"_s;
const QString LanguageName = u"Current_Language"_s;
const QString ImfxDirName = u"imfxFilesDir"_s;
const QString ZoomName = u"CurrentZoom"_s;

QString imfxFilesDir;

// The first matching line wins, and the "=" in the prefix keeps "CurrentZoom" from matching a
// longer name.
std::optional<QString> valueOf(const QStringList& lines, const QString& name)
{
    const QString prefix = name + u'=';
    for (const QString& line : lines) {
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    }
    return std::nullopt;
}

int integerOf(const QStringList& lines, const QString& name, int defaultValue)
{
    bool ok = false;
    const int value = valueOf(lines, name).value_or(QString()).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

// In the program folder, not the current one: the window, plemoctl and a desktop start
// would otherwise each keep packages in a folder of their own.
QString fallbackImfxFolder()
{
    const QString folder = ProgramFolder() + u"/imfxfiles"_s;
    return QDir().mkpath(folder) ? folder : QString();
}

} // namespace

QString ImfxFilesDir()
{
    return imfxFilesDir;
}

void SetImfxFilesDir(const QString& folder)
{
    imfxFilesDir = folder;
}

void ReadCommonSettings(const TXmlIniFile& ini)
{
    const QStringList lines = ini.ReadSectionValues(Section, PrivateSettings);
    if (lines.isEmpty())
        return;
    const int language = integerOf(lines, LanguageName, LangUkrainian);
    SetCurrentLanguage(language == LangRussian ? LangRussian : LangUkrainian);
    imfxFilesDir = valueOf(lines, ImfxDirName).value_or(QString());
    // A stored 250 becomes 200 and a stored 50 becomes 100; unreadable text counts as 100.
    SetDocsZoom(qBound(100, integerOf(lines, ZoomName, 100), 200));
    // Checked on each load, as a stored folder may have been removed since.
    if (imfxFilesDir.isEmpty() || !QFileInfo(imfxFilesDir).isDir())
        imfxFilesDir = fallbackImfxFolder();
}

void WriteCommonSettings(TXmlIniFile& ini)
{
    ini.WriteSection(Section, PrivateSettings,
                     {LanguageName + u'=' + QString::number(CurrentLanguage()),
                      ImfxDirName + u'=' + imfxFilesDir,
                      ZoomName + u'=' + QString::number(DocsZoom())});
}

void ReadCommonSettings()
{
    const TXmlIniFile ini;
    ReadCommonSettings(ini);
}

void WriteCommonSettings()
{
    TXmlIniFile ini;
    WriteCommonSettings(ini);
}
