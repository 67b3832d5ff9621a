// plemoctl: the program's core operations from the command line, for automation, support
// and tests.

#include "app/fieldcaptions.h"
#include "app/langtext.h"
#include "app/programfolder.h"
#include "app/xmlinifile.h"

#include <QCoreApplication>
#include <QTextStream>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

int usage()
{
    err() << "usage: plemoctl COMMAND [ARGS]\n"
             "  settings-file                  print the settings file's path\n"
             "  setting get SECTION KEY        print one setting\n"
             "  setting set SECTION KEY VALUE  store one setting (a blank value removes it)\n"
             "  captions [uk|ru]               list the required-field captions\n";
    err().flush();
    return 2;
}

int settingCommand(const QStringList& args)
{
    if (args.size() == 3 && args[0] == u"get"_s) {
        const TXmlIniFile ini;
        if (!ini.KeyExists(args[1], args[2])) {
            err() << "plemoctl: no setting " << args[1] << '/' << args[2] << '\n';
            return 1;
        }
        out() << ini.ReadString(args[1], args[2]) << '\n';
        return 0;
    }
    if (args.size() == 4 && args[0] == u"set"_s) {
        TXmlIniFile ini;
        ini.WriteString(args[1], args[2], args[3]);
        if (!ini.UpdateFile()) {
            err() << "plemoctl: cannot write " << ini.FileName() << '\n';
            return 1;
        }
        return 0;
    }
    return usage();
}

int captionsCommand(const QStringList& args)
{
    if (args.size() > 1 || (args.size() == 1 && args[0] != u"uk"_s && args[0] != u"ru"_s))
        return usage();
    SetCurrentLanguage(args.value(0) == u"ru"_s ? LangRussian : LangUkrainian);
    for (const QString& line : LoadFieldCaptions()) {
        const qsizetype eq = line.indexOf(u'=');
        out() << line.left(eq) << '\t' << PickLangText(line.mid(eq + 1)) << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"plemoctl"_s);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    int status = 2;
    if (command == u"settings-file"_s && args.isEmpty()) {
        out() << SettingsFileName(ProgramFilePath()) << '\n';
        status = 0;
    } else if (command == u"setting"_s) {
        status = settingCommand(args);
    } else if (command == u"captions"_s) {
        status = captionsCommand(args);
    } else {
        status = usage();
    }
    out().flush();
    err().flush();
    return status;
}
