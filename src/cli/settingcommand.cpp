/*
 * Lists, reads and changes settings by section and key through the named-settings functions over
 * the XML settings file. A change is made on the loaded TXmlIniFile first and reaches the disk
 * only with UpdateFile(). Exit status 1 means the request was understood but refused or failed, 2
 * that the arguments fit no form.
 */
#include "cli/settingcommand.h"

#include "cli/passwordfile.h"

#include "base/xmlinifile.h"
#include "settings/namedsettings.h"

#include <QFile>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

int listSettings(QTextStream& out)
{
    const TXmlIniFile ini;
    for (const TNamedSetting& setting : ListNamedSettings(ini))
        out << setting.section << ' ' << setting.key << ' ' << setting.value << '\n';
    return 0;
}

int getSetting(const QString& section, const QString& key, QTextStream& out, QTextStream& err)
{
    const TXmlIniFile ini;
    // An empty optional means there is no such setting; a setting with an empty value still prints
    // an empty line and returns 0.
    const std::optional<QString> value = ReadNamedSetting(ini, section, key);
    if (!value) {
        err << "plemoctl: no setting " << section << '/' << key << '\n';
        return 1;
    }
    out << *value << '\n';
    return 0;
}

// Takes the arguments after "set": three for a plain value, four with --password-file.
int setSetting(const QStringList& args, QTextStream& err)
{
    const QString& section = args[0];
    const QString& key = args[1];
    QString value;
    if (args.size() == 4 && args[2] == u"--password-file"_s) {
        if (!IsPasswordSetting(section, key)) {
            err << "plemoctl: " << section << ' ' << key << " is not a password\n";
            return 1;
        }
        const std::optional<QString> password = ReadPasswordFile(args[3], err);
        if (!password)
            return 1;
        value = *password;
    } else if (args.size() == 3) {
        // A password on the command line would stay in the shell's history and the process list.
        if (IsPasswordSetting(section, key) && !args[2].isEmpty()) {
            // An empty value passes this check, so a password can be given as "" on the command
            // line.
            err << "plemoctl: " << section << ' ' << key
                << " is a password: give it with --password-file FILE\n";
            return 1;
        }
        value = args[2];
    } else {
        return 2;
    }
    TXmlIniFile ini;
    QString error;
    if (!WriteNamedSetting(ini, section, key, value, &error)) {
        err << "plemoctl: " << error << '\n';
        return 1;
    }
    // Without this step the new value would be lost when ini goes out of scope.
    if (!ini.UpdateFile()) {
        err << "plemoctl: cannot write " << ini.FileName() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int SettingCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() == 1 && args[0] == u"list"_s)
        return listSettings(out);
    if (args.size() == 3 && args[0] == u"get"_s)
        return getSetting(args[1], args[2], out, err);
    // "set" itself counts here: 4 arguments become 3 for setSetting, 5 become 4.
    if ((args.size() == 4 || args.size() == 5) && args[0] == u"set"_s)
        return setSetting(args.mid(1), err);
    return 2;
}
