// The settings file reader on arbitrary bytes: reads never crash, and whatever was read,
// a value written is read back after saving, and a save never grows with the nesting.

#include "base/windowplacement.h"
#include "base/xmlinifile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(u"plemo.ini"_s);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    {
        TXmlIniFile ini(path);
        (void)ini.GetRootSection();
        (void)ini.ReadString(u"main"_s, u"AppSkinName"_s);
        (void)ini.ReadInteger(u"main"_s, u"Current_Language"_s, 1058);
        (void)TWindowPlacement::fromHex(ini.ReadCDataSection(u"main"_s, u"Placement"_s));
        (void)ini.ReadSectionValues(u"main"_s, u"PrivateSettings"_s);
        (void)ini.ReadSectionEx(u"main"_s, u"FindHistory"_s);
        ini.WriteString(u"main"_s, u"Probe"_s, u"значення"_s);
    }
    const TXmlIniFile reread(path);
    if (reread.ReadString(u"main"_s, u"Probe"_s) != u"значення"_s)
        std::abort();
    // Saving keeps the file in proportion to what was read (escapes at most quadruple a
    // character); it never grows with the nesting.
    if (QFileInfo(path).size() > 8 * qint64(size) + 4096)
        std::abort();
    (void)TXmlIniFile::TakeKeptBrokenFile();
    return 0;
}
