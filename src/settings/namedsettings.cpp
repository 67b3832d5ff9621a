/*
 * Lists, reads and changes single settings by section and key. Settings come in two forms: those
 * of "main" and "common" are lines packed into one block, the others plain keys of their sections.
 * PackedSettingKey tells the two apart and supplies the proper spelling, on which the checks by
 * kind depend. A write checks and normalises the text first and touches the settings only when it
 * is accepted. Passwords are sealed when written and come out only as a mask.
 */
#include "namedsettings.h"

#include "base/xmlinifile.h"
#include "mainsettings.h"
#include "passwordprotect.h"

#include <QMap>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Main = u"main"_s;
const QString Common = u"common"_s;
const QString PrivateSettings = u"PrivateSettings"_s;
const QString Hidden = u"***"_s;

const QStringList& commonNames()
{
    static const QStringList names = {u"Current_Language"_s, u"imfxFilesDir"_s, u"CurrentZoom"_s};
    return names;
}

// Plain keys of their own sections that the program reads.
const QList<std::pair<QString, QString>>& plainSettings()
{
    static const QList<std::pair<QString, QString>> settings = {
        {u"EdsSettings"_s, u"LibraryPath"_s},
        {u"CustomsMailboxes"_s, u"Reception"_s},
        {u"DataBaseSettings"_s, u"ServerName"_s},
        {u"DataBaseSettings"_s, u"Transport"_s},
        {u"DataBaseSettings"_s, u"ConnectTimeout"_s},
        {u"DataBaseSettings"_s, u"DiscoveryAddress"_s},
        {u"DataBaseSettings"_s, u"DiscoveryPort"_s},
    };
    return settings;
}

// What a setting accepts; storedValue checks the text by it.
enum class Kind
{
    Text,
    YesNo,
    Number,
    Port,
    Language,
    Password
};

// Names are compared exactly, so a packed key must first get its proper spelling from
// PackedSettingKey; "usemail" would pass for plain text here. The section plays no part:
// "ConnectTimeout" is a number in both sections that have it. A name in none of the lists is text.
Kind kindOf(const QString& key)
{
    static const QStringList yesNo = {
        u"ReadFromPOP3"_s,    u"ForceReadMail"_s,    u"UseMail"_s, u"Pop3SSL"_s,
        u"UseImap"_s,         u"SmtpAuthenticate"_s, u"SmtpSSL"_s, u"NotifyOnSuccess"_s,
        u"RemoveOnSuccess"_s, u"UseSoap"_s};
    static const QStringList numbers = {u"CurrentZoom"_s,   u"PrintBlank"_s,   u"zoompage"_s,
                                        u"pages"_s,         u"grid"_s,         u"cursor"_s,
                                        u"margintop"_s,     u"marginright"_s,  u"marginbot"_s,
                                        u"marginleft"_s,    u"Transport"_s,    u"ConnectTimeout"_s,
                                        u"DiscoveryPort"_s, u"StallTimeout"_s, u"TotalTimeout"_s};
    if (yesNo.contains(key))
        return Kind::YesNo;
    if (numbers.contains(key))
        return Kind::Number;
    if (key == u"SmtpPort"_s || key == u"POP3Port"_s)
        return Kind::Port;
    if (key == u"Current_Language"_s)
        return Kind::Language;
    if (key == u"SmtpPassword"_s || key == u"POP3Password"_s)
        return Kind::Password;
    return Kind::Text;
}

// Finds a name ignoring case and returns it as the list spells it, so "usemail" gives "UseMail".
std::optional<QString> spelt(const QStringList& names, const QString& key)
{
    for (const QString& name : names)
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return name;
    return std::nullopt;
}

// For a line without "=", the whole line is the name, and callers that take the rest from one past
// its length get an empty value.
QString lineName(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

// The value the setting stores for the text given, or none with the reason.
std::optional<QString> storedValue(const QString& section, const QString& key, const QString& value,
                                   QString* error)
{
    // Each refusal below returns nothing and sets *error, so error must point to a string.
    const QString text = value.trimmed();
    const QString name = section + u' ' + key;
    // A blank is accepted for every kind, passwords included, and means clearing the setting.
    if (text.isEmpty())
        return QString();
    bool ok = false;
    switch (kindOf(key)) {
    case Kind::YesNo:
        if (text == u"1"_s || text.compare(u"true"_s, Qt::CaseInsensitive) == 0 ||
            text.compare(u"yes"_s, Qt::CaseInsensitive) == 0)
            return u"1"_s;
        if (text == u"0"_s || text.compare(u"false"_s, Qt::CaseInsensitive) == 0 ||
            text.compare(u"no"_s, Qt::CaseInsensitive) == 0)
            return u"0"_s;
        *error = name + u" takes 1 or 0 (yes or no), not "_s + text;
        return std::nullopt;
    case Kind::Number:
        // Ranges are not checked here but applied at loading: 500 for the "main" zoom is stored as
        // typed, and ReadMainSettingsLines makes it 150.
        text.toInt(&ok);
        if (!ok)
            *error = name + u" takes a whole number, not "_s + text;
        return ok ? std::optional<QString>(text) : std::nullopt;
    case Kind::Port: {
        const int port = text.toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            *error = name + u" takes a port number from 1 to 65535, not "_s + text;
            return std::nullopt;
        }
        return text;
    }
    case Kind::Language:
        // Loading would quietly turn any other number into Ukrainian, so it is refused here, where
        // the user can be told.
        if (text != u"1049"_s && text != u"1058"_s) {
            *error = name + u" takes 1058 (Ukrainian) or 1049 (Russian), not "_s + text;
            return std::nullopt;
        }
        return text;
    case Kind::Password: {
        // Seals the value as given, not the trimmed text, since spaces at either end may belong to
        // the password.
        const QString sealed = ProtectPassword(value);
        if (sealed.isEmpty())
            *error = name + u": the password cannot be sealed (key file "_s +
                     PasswordKeyFileName() + u')';
        return sealed.isEmpty() ? std::nullopt : std::optional<QString>(sealed);
    }
    case Kind::Text:
        break;
    }
    // Looks at the untrimmed value, so a line break at the very end is refused as well.
    if (value.contains(u'\n') || value.contains(u'\r')) {
        *error = name + u" takes one line"_s;
        return std::nullopt;
    }
    return text;
}

// Shows the values the program would work with, not the raw lines: the stored lines are loaded
// into fresh records and built again. Defaults therefore appear for settings never stored, and a
// stored "PrintBlank=9" is listed as 3.
void listMain(const TXmlIniFile& ini, QList<TNamedSetting>& list)
{
    TMainWindowSettings window;
    TMailParams mail;
    ReadMainSettingsLines(ini.ReadSectionValues(Main, PrivateSettings), window, mail);
    QMap<QString, QString> values;
    for (const QString& line : BuildMainSettingsLines(window, mail))
        values.insert(lineName(line), line.mid(lineName(line).size() + 1));
    // MailTo is read from earlier files but never written: no setting of its own.
    for (const QString& key : MainSettingNames()) {
        if (key == u"MailTo"_s)
            continue;
        // Names the builder left out for being blank are missing from the map and come back empty.
        // Lines it writes that are not among the setting names, such as "DMSUMail", drop out of
        // the list.
        const QString value = values.value(key);
        const bool password = kindOf(key) == Kind::Password;
        // A password that does not unseal is masked too, because the builder returns its stored
        // text.
        list.append({Main, key, password && !value.isEmpty() ? Hidden : value});
    }
}

} // namespace

// An empty result means that the setting is not packed. For "main" and "common" WriteNamedSetting
// takes that as an unknown name and refuses it. The section must match exactly, while the key may
// be in any case.
std::optional<QString> PackedSettingKey(const QString& section, const QString& key)
{
    if (section == Main) {
        const std::optional<QString> name = spelt(MainSettingNames(), key);
        return name && *name != u"MailTo"_s ? name : std::nullopt;
    }
    if (section == Common)
        return spelt(commonNames(), key);
    return std::nullopt;
}

bool IsPasswordSetting(const QString& section, const QString& key)
{
    const std::optional<QString> packed = PackedSettingKey(section, key);
    return section == Main && packed && kindOf(*packed) == Kind::Password;
}

// Unlike those of "main", the "common" values are listed as stored, so one without a line shows as
// empty and not as its default.
QList<TNamedSetting> ListNamedSettings(const TXmlIniFile& ini)
{
    QList<TNamedSetting> list;
    listMain(ini, list);
    for (const QString& key : commonNames())
        list.append({Common, key, ReadNamedSetting(ini, Common, key).value_or(QString())});
    for (const auto& [section, key] : plainSettings())
        list.append({section, key, ini.ReadString(section, key)});
    return list;
}

// Gives the stored text without clamping or defaults, so for "main" it can differ from the list: a
// stored "PrintBlank=9" reads as 9 here. No result means that nothing is stored under the name.
std::optional<QString> ReadNamedSetting(const TXmlIniFile& ini, const QString& section,
                                        const QString& key)
{
    const std::optional<QString> packed = PackedSettingKey(section, key);
    if (!packed) {
        if (!ini.KeyExists(section, key))
            return std::nullopt;
        return ini.ReadString(section, key);
    }
    // The first line with the name is the one returned.
    for (const QString& line : ini.ReadSectionValues(section, PrivateSettings)) {
        if (lineName(line).compare(*packed, Qt::CaseInsensitive) != 0)
            continue;
        const QString value = line.mid(lineName(line).size() + 1);
        return IsPasswordSetting(section, key) ? Hidden : value;
    }
    return std::nullopt;
}

bool WriteNamedSetting(TXmlIniFile& ini, const QString& section, const QString& key,
                       const QString& value, QString* error)
{
    const std::optional<QString> packed = PackedSettingKey(section, key);
    // Every key the program reads in these sections is a packed one; any other name, a typing
    // slip most likely, would be stored where nothing reads it.
    if (!packed && (section == Main || section == Common)) {
        *error = section + u' ' + key +
                 u" is not a setting of the program (plemoctl setting list names them)"_s;
        return false;
    }
    // The proper spelling goes in whenever there is one, because kindOf compares exactly.
    const std::optional<QString> stored = storedValue(section, packed.value_or(key), value, error);
    if (!stored)
        return false;
    // Outside the two packed sections an unknown key is accepted, and a blank is stored as an
    // empty string.
    if (!packed) {
        ini.WriteString(section, key, *stored);
        return true;
    }
    // The other lines are carried over as they stand, sealed passwords included. Every line of
    // this name goes, whatever its case: writing "yes" over "UseMail=0" and "usemail=0" leaves a
    // single "UseMail=1" at the end.
    QStringList lines;
    for (const QString& line : ini.ReadSectionValues(section, PrivateSettings))
        if (lineName(line).compare(*packed, Qt::CaseInsensitive) != 0)
            lines << line;
    // A cleared setting gets no line, so the next load uses its default.
    if (!stored->isEmpty())
        lines << *packed + u'=' + *stored;
    ini.WriteSection(section, PrivateSettings, lines);
    return true;
}
