/*
 * Turns the stored lines of the main settings section into the window record and the mail
 * parameters, and back again. Reading is driven by a table that pairs each name with a function
 * storing its value; writing uses its own ordered list, so a new setting needs an entry in both.
 * Passwords are unsealed on the way in and sealed on the way out, and stored text that would not
 * unseal travels in the mail parameters between the two. The signing library folder is handled
 * apart, as a plain key of its own section.
 */
#include "mainsettings.h"

#include "base/langtext.h"
#include "base/xmlinifile.h"
#include "customsmailboxes.h"
#include "edslibraryfolder.h"
#include "passwordprotect.h"

#include <QFileInfo>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString EdsSection = u"EdsSettings"_s;
const QString LibraryPathKey = u"LibraryPath"_s;

// One stored value in both forms, so that each table entry can take the one it needs without
// parsing.
struct StoredValue
{
    QString text;
    int number; // 0 when the text is not an integer
};

using Apply = std::function<void(const StoredValue&, TMainWindowSettings&, TMailParams&)>;

// A table row: the name as spelt in the file, and the function that puts its value into one of the
// two records.
struct Key
{
    QString name;
    Apply apply;
};

// Makes a setter for the given member. Only the number counts: "1" or "2" switches the field on,
// while "0", a blank and even the word "true" switch it off, since text that is not an integer
// arrives as 0.
Apply boolField(bool TMailParams::*field)
{
    return [field](const StoredValue& v, TMainWindowSettings&, TMailParams& m) {
        m.*field = v.number != 0;
    };
}

Apply stringField(QString TMailParams::*field)
{
    return
        [field](const StoredValue& v, TMainWindowSettings&, TMailParams& m) { m.*field = v.text; };
}

// The name given here must be the one the save passes to storedPassword, because the kept text is
// looked up by it.
Apply passwordField(const QString& name, QString TMailParams::*field)
{
    return [name, field](const StoredValue& v, TMainWindowSettings&, TMailParams& m) {
        const std::optional<QString> password = ReadStoredPassword(v.text);
        m.*field = password.value_or(QString());
        // Success also clears an entry left by an earlier load into the same record; otherwise,
        // once the password was emptied, the save would bring the old text back.
        if (password)
            m.UnreadablePasswords.remove(name);
        else
            m.UnreadablePasswords.insert(name, v.text);
    };
}

// A password that could not be read keeps its stored text until one is typed again.
QString storedPassword(const QString& name, const QString& password, const TMailParams& mail)
{
    // A typed password takes precedence over the kept text. With no password and nothing kept, the
    // result is empty.
    return password.isEmpty() ? mail.UnreadablePasswords.value(name) : ProtectPassword(password);
}

// A time-out of 1 second to a day; anything else keeps the default.
Apply secondsField(int TMailParams::*field)
{
    return [field](const StoredValue& v, TMainWindowSettings&, TMailParams& m) {
        // Text that is not an integer arrives as 0 and is dropped here too. The field then keeps
        // what it held before, which is the default only in a fresh record.
        if (v.number >= 1 && v.number <= 86400)
            m.*field = v.number;
    };
}

// No range is applied, and unreadable text is stored as 0: "margintop=abc" gives a margin of 0,
// not the default 10.
Apply intField(int TMainWindowSettings::*field)
{
    return [field](const StoredValue& v, TMainWindowSettings& w, TMailParams&) {
        w.*field = v.number;
    };
}

// Any value but the Russian one, including a blank, gives Ukrainian.
int languageOf(int stored)
{
    return stored == LangRussian ? LangRussian : LangUkrainian;
}

// Built once, at the first call. The order of the rows is the order in which MainSettingNames
// returns the names. Bad values are treated row by row: some are clamped, some replaced by a fixed
// value, and some ignored so that the field stays as it was.
const std::vector<Key>& keys()
{
    static const std::vector<Key> table = {
        {u"Current_Language"_s, [](const StoredValue& v, TMainWindowSettings& w,
                                   TMailParams&) { w.currentLanguage = languageOf(v.number); }},
        {u"CurrentZoom"_s, [](const StoredValue& v, TMainWindowSettings& w,
                              TMailParams&) { w.currentZoom = qBound(50, v.number, 150); }},
        {u"PrintBlank"_s,
         [](const StoredValue& v, TMainWindowSettings& w, TMailParams&) {
             // Out of range falls back to 3, whatever the record held before.
             w.printBlank = v.number >= 1 && v.number <= 3 ? v.number : 3;
         }},
        {u"zoompage"_s, intField(&TMainWindowSettings::zoomPage)},
        {u"pages"_s,
         [](const StoredValue& v, TMainWindowSettings& w, TMailParams&) {
             // Unlike the print mode above, a bad value here leaves the record unchanged.
             if (v.number == 1 || v.number == 2)
                 w.pages = v.number;
         }},
        {u"grid"_s, [](const StoredValue& v, TMainWindowSettings& w,
                       TMailParams&) { w.grid = v.number == 1 ? 1 : 0; }},
        {u"cursor"_s, [](const StoredValue& v, TMainWindowSettings& w,
                         TMailParams&) { w.cursor = v.number == 2 ? 2 : 1; }},
        {u"margintop"_s, intField(&TMainWindowSettings::marginTop)},
        {u"marginright"_s, intField(&TMainWindowSettings::marginRight)},
        {u"marginbot"_s, intField(&TMainWindowSettings::marginBottom)},
        {u"marginleft"_s, intField(&TMainWindowSettings::marginLeft)},
        {u"AppSkinName"_s, [](const StoredValue& v, TMainWindowSettings& w,
                              TMailParams&) { w.appSkinName = v.text; }},
        {u"ReadFromPOP3"_s, boolField(&TMailParams::ReadFromPOP3)},
        {u"ForceReadMail"_s, boolField(&TMailParams::ForceReadMail)},
        {u"UseMail"_s, boolField(&TMailParams::UseMail)},
        {u"Pop3SSL"_s, boolField(&TMailParams::Pop3SSL)},
        {u"UseImap"_s, boolField(&TMailParams::UseImap)},
        {u"SmtpAuthenticate"_s, boolField(&TMailParams::SmtpAuthenticate)},
        {u"SmtpSSL"_s, boolField(&TMailParams::SmtpSSL)},
        {u"NotifyOnSuccess"_s, boolField(&TMailParams::NotifyOnSuccess)},
        {u"RemoveOnSuccess"_s, boolField(&TMailParams::RemoveOnSuccess)},
        {u"UseSoap"_s, boolField(&TMailParams::UseSoap)},
        {u"DuaneCode"_s, stringField(&TMailParams::DuaneCode)},
        {u"AddDuaneCode"_s, stringField(&TMailParams::AddDuaneCode)},
        {u"MailTo"_s, stringField(&TMailParams::MailTo)},
        {u"MailCAFile"_s, stringField(&TMailParams::TlsCaFile)},
        {u"ConnectTimeout"_s, secondsField(&TMailParams::ConnectTimeout)},
        {u"StallTimeout"_s, secondsField(&TMailParams::StallTimeout)},
        {u"TotalTimeout"_s, secondsField(&TMailParams::TotalTimeout)},
        {u"MapiMaildir"_s, stringField(&TMailParams::MapiMaildir)},
        {u"WebServiceConfig"_s, stringField(&TMailParams::WebServiceConfig)},
        {u"WebServiceEndpoint"_s, stringField(&TMailParams::WebServiceEndpoint)},
        {u"WebServiceNamespace"_s, stringField(&TMailParams::WebServiceNamespace)},
        {u"WebServiceKeyFile"_s, stringField(&TMailParams::WebServiceKeyFile)},
        {u"WebServiceIV"_s, stringField(&TMailParams::WebServiceIV)},
        {u"WebServiceKeyID"_s, stringField(&TMailParams::WebServiceKeyID)},
        {u"POP3Port"_s, stringField(&TMailParams::POP3Port)},
        {u"POP3Server"_s, stringField(&TMailParams::POP3Server)},
        {u"POP3User"_s, stringField(&TMailParams::POP3User)},
        {u"SmtpPort"_s, stringField(&TMailParams::SmtpPort)},
        {u"SmtpServer"_s, stringField(&TMailParams::SmtpServer)},
        {u"SmtpMailAddr"_s, stringField(&TMailParams::SmtpMailAddr)},
        {u"SmtpUser"_s, stringField(&TMailParams::SmtpUser)},
        {u"POP3Password"_s, passwordField(u"POP3Password"_s, &TMailParams::POP3Pswd)},
        {u"SmtpPassword"_s, passwordField(u"SmtpPassword"_s, &TMailParams::SmtpPassword)},
    };
    return table;
}

QString line(const QString& name, int value)
{
    return name + u'=' + QString::number(value);
}

QString line(const QString& name, const QString& value)
{
    return name + u'=' + value;
}

// The conditional yields an int, so this calls the int overload and not itself; true is written as
// "UseMail=1".
QString line(const QString& name, bool value)
{
    return line(name, value ? 1 : 0);
}

} // namespace

// The spelling returned here is also the one BuildMainSettingsLines writes, and callers that match
// the two exactly rely on that.
QStringList MainSettingNames()
{
    QStringList names;
    for (const Key& key : keys())
        names << key.name;
    return names;
}

// A setting without a line keeps the value the caller passed in, so defaults come from the records
// themselves. When a name occurs twice, both lines are applied and the later one has the last
// word.
void ReadMainSettingsLines(const QStringList& lines, TMainWindowSettings& window, TMailParams& mail)
{
    for (const QString& text : lines) {
        // Only the first "=" separates, so a value may hold more of them: "SmtpUser=a=b" gives the
        // value "a=b". A line without "=" counts as a name with a blank value, which turns a
        // yes/no setting off.
        const qsizetype eq = text.indexOf(u'=');
        const QString name = eq < 0 ? text : text.left(eq);
        StoredValue value{eq < 0 ? QString() : text.mid(eq + 1), 0};
        bool ok = false;
        const int number = value.text.trimmed().toInt(&ok);
        value.number = ok ? number : 0;
        for (const Key& key : keys()) {
            if (name.compare(key.name, Qt::CaseInsensitive) == 0) {
                key.apply(value, window, mail);
                break;
            }
        }
    }
}

// The names are spelt out again here and must match the table, or a saved value would not be found
// at the next load.
QStringList BuildMainSettingsLines(const TMainWindowSettings& window, const TMailParams& mail)
{
    QStringList lines{
        line(u"Current_Language"_s, window.currentLanguage),
        line(u"CurrentZoom"_s, window.currentZoom),
        line(u"PrintBlank"_s, window.printBlank),
        line(u"zoompage"_s, window.zoomPage),
        line(u"pages"_s, window.pages),
        line(u"grid"_s, window.grid),
        line(u"cursor"_s, window.cursor),
        line(u"margintop"_s, window.marginTop),
        line(u"marginright"_s, window.marginRight),
        line(u"marginbot"_s, window.marginBottom),
        line(u"marginleft"_s, window.marginLeft),
        line(u"AppSkinName"_s, window.appSkinName),
    };
    // This name has no row in the table, so reading the lines back skips it.
    if (!window.imfxPath.isEmpty())
        lines << line(u"IMFXPath"_s, window.imfxPath);
    // The customs mailbox is picked anew on each call, so two builds from the same records can
    // differ in the "DMSUMail" line. That name is not in the table either.
    lines << line(u"ReadFromPOP3"_s, mail.ReadFromPOP3)
          << line(u"ForceReadMail"_s, mail.ForceReadMail) << line(u"UseMail"_s, mail.UseMail)
          << line(u"DuaneCode"_s, mail.DuaneCode) << line(u"AddDuaneCode"_s, mail.AddDuaneCode)
          << line(u"DMSUMail"_s, PickCustomsMailbox()) << line(u"POP3Port"_s, mail.POP3Port)
          << line(u"POP3Server"_s, mail.POP3Server) << line(u"POP3User"_s, mail.POP3User)
          << line(u"POP3Password"_s, storedPassword(u"POP3Password"_s, mail.POP3Pswd, mail))
          << line(u"Pop3SSL"_s, mail.Pop3SSL) << line(u"UseImap"_s, mail.UseImap)
          << line(u"SmtpPort"_s, mail.SmtpPort) << line(u"SmtpServer"_s, mail.SmtpServer)
          << line(u"SmtpMailAddr"_s, mail.SmtpMailAddr) << line(u"SmtpUser"_s, mail.SmtpUser)
          << line(u"SmtpPassword"_s, storedPassword(u"SmtpPassword"_s, mail.SmtpPassword, mail))
          << line(u"SmtpAuthenticate"_s, mail.SmtpAuthenticate) << line(u"SmtpSSL"_s, mail.SmtpSSL)
          << line(u"NotifyOnSuccess"_s, mail.NotifyOnSuccess)
          << line(u"RemoveOnSuccess"_s, mail.RemoveOnSuccess) << line(u"UseSoap"_s, mail.UseSoap);
    lines << line(u"ConnectTimeout"_s, mail.ConnectTimeout)
          << line(u"StallTimeout"_s, mail.StallTimeout)
          << line(u"TotalTimeout"_s, mail.TotalTimeout);
    // The member and the stored name differ here: TlsCaFile is saved as "MailCAFile".
    if (!mail.TlsCaFile.isEmpty())
        lines << line(u"MailCAFile"_s, mail.TlsCaFile);
    if (!mail.MapiMaildir.isEmpty())
        lines << line(u"MapiMaildir"_s, mail.MapiMaildir);
    const std::pair<QString, QString> optional[] = {
        {u"WebServiceConfig"_s, mail.WebServiceConfig},
        {u"WebServiceEndpoint"_s, mail.WebServiceEndpoint},
        {u"WebServiceNamespace"_s, mail.WebServiceNamespace},
        {u"WebServiceKeyFile"_s, mail.WebServiceKeyFile},
        {u"WebServiceIV"_s, mail.WebServiceIV},
        {u"WebServiceKeyID"_s, mail.WebServiceKeyID},
    };
    // A blank override gets no line at all; at the next load the field then keeps its initial
    // empty value.
    for (const auto& [name, value] : optional)
        if (!value.isEmpty())
            lines << line(name, value);
    return lines;
}

// The check affects only the answer: the stored path is left alone, so a folder that comes back
// later is used again unless the key was rewritten meanwhile.
QString ReadEdsLibraryPath(const TXmlIniFile& ini)
{
    const QString path = ini.ReadString(EdsSection, LibraryPathKey);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return DefaultEdsLibraryFolder();
    return path;
}

// Deleting the key makes the next read fall back to the default folder. A caller that passes back
// what ReadEdsLibraryPath gave stores the default path explicitly when that folder exists.
void WriteEdsLibraryPath(TXmlIniFile& ini, const QString& path)
{
    if (!path.isEmpty() && QFileInfo(path).isDir())
        ini.WriteString(EdsSection, LibraryPathKey, path);
    else
        ini.DeleteKey(EdsSection, LibraryPathKey);
}
