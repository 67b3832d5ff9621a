/*
 * Finds the signing library's folder by trying the user's setting, the system-wide settings and a
 * default in turn. The user's folder is checked for existence at the first step; what the later
 * steps give is returned unchecked, so the caller still has to test for the library file.
 */
#include "librarylocation.h"

#include "base/xmlinifile.h"
#include "settings/edslibraryfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace {

QString withoutOneTrailingDelimiter(QString text)
{
    if (text.endsWith(u'\\') || text.endsWith(u'/'))
        text.chop(1);
    return text;
}

} // namespace

QString EdsLibraryFileName()
{
    return u"libEUCustom.so"_s;
}

QString EdsLibraryPathSetting()
{
    const TXmlIniFile ini;
    return ini.ReadString(u"EdsSettings"_s, u"LibraryPath"_s);
}

QString SystemEdsLibraryFolder()
{
    QSettings system(QSettings::IniFormat, QSettings::SystemScope, u"Tarvo"_s, u"Moxta"_s);
    system.beginGroup(u"EDS"_s);
    if (!system.contains(u"EDSDLLPath"_s))
        return {};
    const QString path = withoutOneTrailingDelimiter(system.value(u"EDSDLLPath"_s).toString());
    const QString maker = withoutOneTrailingDelimiter(system.value(u"Manufacturer"_s).toString());
    // "/opt/eds/" with the maker "Abc/" gives "/opt/eds/Abc"; without a maker the path stands
    // alone.
    return maker.isEmpty() ? path : path + u'/' + maker;
}

QString FindEdsLibraryFolder(const QString& settingsValue)
{
    if (!settingsValue.isEmpty() && QFileInfo(settingsValue).isDir())
        return settingsValue;
    const QString system = SystemEdsLibraryFolder();
    if (!system.isEmpty())
        return system;
    // A value naming no existing folder still goes before the default, so a mistyped path is not
    // silently replaced.
    if (!settingsValue.isEmpty())
        return settingsValue;
    return DefaultEdsLibraryFolder();
}
