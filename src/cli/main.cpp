// plemoctl: the program's core operations from the command line, for automation, support
// and tests.

#include "base/fieldcaptions.h"
#include "base/langtext.h"
#include "base/programfolder.h"
#include "base/shortdate.h"
#include "base/xmlinifile.h"
#include "cli/loadgoodscommand.h"
#include "cli/packagecommands.h"
#include "cli/printcommand.h"
#include "cli/replycommand.h"
#include "cli/sendcommand.h"
#include "cli/settingcommand.h"
#include "cli/showcommand.h"
#include "cli/signingcommand.h"
#include "register/registersearch.h"
#include "storage/certdata.h"
#include "storage/connectionsecurity.h"
#include "storage/dbtable.h"
#include "storage/defaultdatabase.h"
#include "storage/localaliasfiles.h"
#include "storage/patchdatabase.h"
#include "storage/shareddatabase.h"
#include "storage/stocktemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The stream is a local static, made on the first call, so the commands share one buffer. What
// they write may stay in that buffer until a flush; main flushes both streams before it returns.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Refusals and warnings go here, apart from the results on out(), so a script can capture the
// results alone. The two streams buffer separately, so the order of lines between them is not the
// order in which they were written.
QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Declared ahead because the overload without arguments, just below, calls this one.
int usage(QTextStream& stream);

// A command given wrongly: the usage on the error output, and status 2.
int usage()
{
    return usage(err());
}

// Each command's lines are written here and nowhere else: `plemoctl --help` prints them, and
// the build makes the COMMANDS section of the manual page and the shell completion from that
// output (tools/make-manpage). A line is "  COMMAND ARGS", its description from column 34.
int usage(QTextStream& stream)
{
    // This local err hides the function of the same name, so each err() in this body is the stream
    // handed in. Without it, the text asked for with --help would go to the error output.
    const auto err = [&stream]() -> QTextStream& { return stream; };
    err() << "usage: plemoctl COMMAND [ARGS]\n"
             "  --help                         print this text\n"
             "  settings-file                  print the settings file's path\n"
             "  setting list                   print every setting of the parameters page, the\n"
             "                                 sending, the mailbox and the web service as\n"
             "                                 SECTION KEY VALUE lines (passwords as ***)\n"
             "  setting get SECTION KEY        print one setting\n"
             "  setting set SECTION KEY VALUE  store one setting (a blank value removes it)\n"
             "  setting set SECTION KEY --password-file FILE\n"
             "                                 store a password (main SmtpPassword, main\n"
             "                                 POP3Password) from the first line of FILE\n"
             "  captions [uk|ru]               list the required-field captions\n"
             "  init-db [FOLDER]               make a new embedded database with its reference\n"
             "                                 data (default: the program's database folder)\n"
             "  init-db --server CONNECTION    make the certificate register in a shared\n"
             "                                 PostgreSQL database when it is missing\n"
             "  patch-db [FILE]                apply a structure file (default: version.xml in\n"
             "                                 the database folder, removed once applied);\n"
             "                                 print templates still as an earlier version\n"
             "                                 shipped them become this version's\n"
             "  list                           print the certificate register, newest first\n"
             "  find TEXT [--from DATE] [--to DATE]\n"
             "                                 print the certificates whose number, exporter,\n"
             "                                 consignee or destination holds TEXT (any case),\n"
             "                                 filled within the dates (dd.MM.yyyy), newest first\n"
             "  show COR_ID                    print one certificate with its clients and goods\n"
             "  export COR_ID [--sign] -o FILE write a certificate as an .imfx package\n"
             "  import [--images DIR] FILE     add the certificates of an .imfx package and\n"
             "                                 print their keys\n"
             "  send COR_ID [--web]            sign the certificate's package and send it to\n"
             "                                 customs by e-mail (or the web service) with the\n"
             "                                 stored mail settings\n"
             "  print COR_ID [--mode 1|2|3] -o FILE.pdf\n"
             "                                 the certificate as an A4 PDF: 1 data only, 2 the\n"
             "                                 blank form only, 3 data on the blank (default)\n"
             "                                 (exit status 3: goods lines left out, named)\n"
             "  statement COR_ID [--kind 0..3] -o FILE.pdf\n"
             "                                 the exporter's application: 0 by destination\n"
             "                                 (default), 1 EFTA, 2 EU, 3 PEM convention\n"
             "  load-goods COR_ID WORKBOOK [--sheet N] (--scheme NAME | --rows FIRST-LAST\n"
             "             --description COL [--weight COL] [--unit-code COL] [--unit-name COL]\n"
             "             [--invoice-number CELL] [--invoice-date CELL]) [--replace]\n"
             "                                 add the goods lines of a workbook's rows to a\n"
             "                                 certificate (--replace: instead of its lines) and\n"
             "                                 print them; columns as letters, cells as B3, rows\n"
             "                                 and sheets from 1\n"
             "  replies                        read the mailbox with the stored settings, archive\n"
             "                                 the replies whose signatures verify and print one\n"
             "                                 line per reply: certificate key, status, file\n"
             "                                 name, signature (valid, invalid, unsigned); exit\n"
             "                                 status 2 when a reply does not verify, 1 when a\n"
             "                                 message could not be fetched\n"
             "  reply FILE                     show one reply file: signature, certificate,\n"
             "                                 documents; exit status 2 when it does not verify\n"
             "  signing set --key FILE.p12 --password-file FILE [--ca FILE]...\n"
             "                                 check the key with its password and keep both and\n"
             "                                 the CA files signatures are checked against in the\n"
             "                                 signing library's settings (the password is taken\n"
             "                                 in; its file may be deleted afterwards; without\n"
             "                                 --ca the CA files already kept stay)\n"
             "  signing check                  print the key's subject and validity, the library\n"
             "                                 in use and the CA files, or the cause why the key\n"
             "                                 cannot be read\n";
    err().flush();
    // Callers that found wrong arguments pass this on as their exit status. The help branch of
    // main drops it and sets 0.
    return 2;
}

// Prints each caption as its key, a tab and its text in one language. More than one argument, or a
// language other than uk and ru, gives the usage.
int captionsCommand(const QStringList& args)
{
    if (args.size() > 1 || (args.size() == 1 && args[0] != u"uk"_s && args[0] != u"ru"_s))
        return usage();
    // Set before the loop, since PickLangText is handed only the text and no language. Without an
    // argument value(0) is an empty string, so Ukrainian is the default.
    SetCurrentLanguage(args.value(0) == u"ru"_s ? LangRussian : LangUkrainian);
    for (const QString& line : LoadFieldCaptions()) {
        // Only the first equals sign parts key from text: "a=b=c" is printed as "a", a tab and
        // "b=c".
        const qsizetype eq = line.indexOf(u'=');
        out() << line.left(eq) << '\t' << PickLangText(line.mid(eq + 1)) << '\n';
    }
    return 0;
}

// A shared connection across the network without TLS is told on the error output.
void warnIfUnencrypted(const QString& connection)
{
    // An empty connection means no server is named, so there is nothing to judge. The warning does
    // not stop the command or change its exit status.
    if (!connection.isEmpty() && CrossesNetworkUnencrypted(connection))
        err() << "plemoctl: warning: " << UnencryptedConnectionText(connection, CurrentLanguage())
              << '\n';
}

// The office's shared database made the register, as plemo-server does at its start.
int initSharedDbCommand(const QString& connection)
{
    // Warned before connecting, so the line appears even when the connection then fails.
    warnIfUnencrypted(connection);
    QString error;
    const auto db = TDbDatabase::OpenPostgres(connection, &error);
    const auto tell = [](const QString& line) { out() << line << '\n'; };
    // The null test comes first, so the database is dereferenced only when it was opened. Both
    // steps report into the same error string, which is why one message serves for either.
    if (!db || !PrepareSharedDatabase(*db, QString(), tell, &error)) {
        err() << "plemoctl: " << error << '\n';
        return 1;
    }
    // Made only after the register has been prepared. A failure here gives status 1, but nothing
    // in this function undoes the preparation.
    if (const TRegisterSearchState search = EnsureRegisterSearch(*db); !search.ok) {
        err() << "plemoctl: " << search.error << '\n';
        return 1;
    }
    // The display name is printed instead of the connection string, since a PostgreSQL connection
    // string can carry a password.
    out() << SharedServerDisplayName(connection) << ": the certificate register is ready\n";
    return 0;
}

// Either hands over to the shared database or makes the embedded one in a folder. An existing file
// is refused unless it opens and holds no certificate register yet.
int initDbCommand(const QStringList& args)
{
    if (args.size() == 2 && args[0] == u"--server"_s)
        return initSharedDbCommand(args[1]);
    // Anything else that starts with two dashes is refused, so a mistyped option does not become a
    // folder name. "init-db --server" without a connection has one argument, misses the test above
    // and ends here with the usage.
    if (args.size() > 1 || args.value(0).startsWith(u"--"_s))
        return usage();
    // A relative folder is made absolute, so the path printed at the end still holds in another
    // working directory.
    const QString folder = args.isEmpty() ? DatabaseFolderPath() : QDir(args[0]).absolutePath();
    const QString file = EmbeddedDatabaseFile(folder);
    if (QFileInfo::exists(file)) {
        // One left half-made by an earlier version is completed below.
        QString error;
        const auto existing = TDbDatabase::OpenSqlite(file, &error);
        // A file that cannot be opened counts as taken and is left as it is. Only one that opens
        // and lacks the register goes on to be completed.
        if (!existing || HasCertificateRegister(*existing)) {
            err() << "plemoctl: " << file << " already exists\n";
            return 1;
        }
    }
    QString error;
    // Only success matters here: the opened database is not kept, as having it made is the whole
    // purpose of the command.
    if (!OpenEmbeddedDatabase(folder, &error)) {
        err() << "plemoctl: " << error << '\n';
        return 1;
    }
    out() << file << '\n';
    return 0;
}

// The database, or none after telling why.
std::unique_ptr<TDbDatabase> OpenCertDataOrSay()
{
    // Only the server the settings name: plemoctl never takes one found on the network.
    warnIfUnencrypted(TXmlIniFile().ReadString(u"DataBaseSettings"_s, u"ServerName"_s));
    QString error;
    auto db = OpenCertData(&error);
    if (!db)
        err() << "plemoctl: " << error << '\n';
    // Callers test for null and return 1 without a message of their own, since the cause has been
    // printed above.
    return db;
}

// Applies the structure file, then renews the stock texts, then makes the search ready again. The
// first step that fails ends the command with 1, and nothing here takes back the steps before it.
int patchDbCommand(const QStringList& args)
{
    if (args.size() > 1)
        return usage();
    auto db = OpenCertDataOrSay();
    if (!db)
        return 1;
    // A file named by the user is applied from a copy, so it is never deleted.
    QTemporaryDir copy;
    // Without an argument the structure file is read from the database folder itself, where it is
    // removed once applied.
    QString folder = DatabaseFolderPath();
    if (!args.isEmpty()) {
        folder = copy.path();
        // The copy is named version.xml whatever the user's file is called, because PatchDatabase
        // is asked for that name below. The temporary folder is new, so no older file is in the
        // way, and it is deleted with its contents when the function returns.
        if (!QFile::copy(args[0], copy.filePath(u"version.xml"_s))) {
            err() << "plemoctl: cannot read " << args[0] << '\n';
            return 1;
        }
    }
    TLocalAliasFiles files(folder);
    QString error;
    // The two calls signal failure differently: PatchDatabase by anything but 0, UpdateStockTexts
    // by a negative number, so a positive result from the second is a success. The stock texts are
    // touched only after the patch has succeeded.
    if (PatchDatabase(*db, files, CertDataAlias, u"version.xml"_s, &error) != 0 ||
        UpdateStockTexts(*db, &error) < 0) {
        err() << "plemoctl: " << error << '\n';
        return 1;
    }
    // A rebuilt table leaves the search's triggers on the embedded engine naming the old
    // one; they are made again before the next save needs them.
    if (const TRegisterSearchState search = EnsureRegisterSearch(*db); !search.ok) {
        err() << "plemoctl: " << search.error << '\n';
        return 1;
    }
    return 0;
}

// Gives a field as the listings print it. An empty value becomes an empty string, so the row keeps
// its tabs and its columns stay in place.
QString text(TDbTable& table, QStringView field)
{
    const QVariant value = table.field(field);
    // Dates are taken out first because QVariant's own conversion would write them in ISO form,
    // year first.
    if (value.typeId() == QMetaType::QDate)
        return ShortDateText(value.toDate());
    return value.toString();
}

// A certificate as list and find print it.
QString listRow(TDbTable& certs)
{
    return text(certs, u"cor_id") + u'\t' + text(certs, u"cor_number") + u'\t' +
           text(certs, u"cor_fill_date") + u'\t' + text(certs, u"cor_orig_code") + u'\t' +
           text(certs, u"cor_dest_code") + u'\n';
}

// The names stand in the order in which listRow writes its fields; a column added or moved in one
// place must follow in the other.
const char ListHeading[] = "cor_id\tnumber\tdate\torigin\tdestination\n";

int listCommand(const QStringList& args)
{
    if (!args.isEmpty())
        return usage();
    warnIfUnencrypted(TXmlIniFile().ReadString(u"DataBaseSettings"_s, u"ServerName"_s));
    QString error;
    auto db = OpenCertData(&error);
    // The table object is made before the database is known to be there. The condition below tests
    // db first, so open is not called when the database is missing, and the message is then taken
    // from error instead of the table.
    TDbTable certs(db.get());
    // The key cor_id is the second sort field, so certificates filled on the same day have a fixed
    // order. Read backwards, the one with the higher key comes first.
    if (!db || !certs.open(u"cert"_s, u"cor_fill_date;cor_id"_s, true)) {
        err() << "plemoctl: " << (db ? certs.lastError() : error) << '\n';
        return 1;
    }
    // Rows are collected first: a read that fails part-way prints no half list.
    QString rows;
    // An empty register skips the walk; the heading alone is printed and the status is 0.
    if (!certs.isEmpty()) {
        // Newest first: from the end of the date order backwards.
        for (certs.last(); !certs.bof(); certs.prior()) {
            rows += listRow(certs);
        }
    }
    // The end of the loop does not tell a finished walk from a failed read, so the error is looked
    // at before anything is printed.
    if (!certs.lastError().isEmpty()) {
        err() << "plemoctl: " << certs.lastError() << '\n';
        return 1;
    }
    out() << ListHeading << rows;
    return 0;
}

// Options and text may come in any order: the first argument that is not a date option is the text
// to find, and a second one gives the usage.
int findCommand(const QStringList& args)
{
    TRegisterSearch search;
    // Kept apart from search.text so that an empty argument still counts as a given text.
    bool haveText = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--from"_s || arg == u"--to"_s) {
            // Steps on to the option's value; an option at the very end has none and gives the
            // usage. The value is taken as it stands: in "--from --to" the second word is read as
            // a day and refused with status 1.
            if (++i == args.size())
                return usage();
            const std::optional<QDate> day = ReadShortDate(args[i]);
            if (!day) {
                err() << "plemoctl: not a date (dd.MM.yyyy): " << args[i] << '\n';
                return 1;
            }
            (arg == u"--from"_s ? search.from : search.to) = *day;
        } else if (!haveText) {
            search.text = arg;
            haveText = true;
        } else {
            return usage();
        }
    }
    if (!haveText)
        return usage();
    auto db = OpenCertDataOrSay();
    if (!db)
        return 1;
    // The search is made ready before it is used. When that fails the command stops.
    const TRegisterSearchState state = EnsureRegisterSearch(*db);
    if (!state.ok) {
        err() << "plemoctl: " << state.error << '\n';
        return 1;
    }
    // A note is only told on the error output; the search still goes ahead.
    if (!state.note.isEmpty())
        err() << "plemoctl: " << state.note << '\n';
    const TRegisterSearchResult found = SearchRegister(*db, search);
    TDbTable certs(db.get());
    // Opened by cor_id alone, to match the single key value that locate is given below.
    if (!found.ok || !certs.open(u"cert"_s, u"cor_id"_s, true)) {
        err() << "plemoctl: " << (found.ok ? certs.lastError() : found.error) << '\n';
        return 1;
    }
    QString rows;
    // The rows follow the order of the keys found, so the sorting is the search's work and not the
    // table's.
    for (const qint64 corId : found.corIds) {
        // A certificate deleted meanwhile is left out.
        if (certs.locate({corId}))
            rows += listRow(certs);
        // Checked after each lookup; otherwise a failed read would pass for a deleted certificate
        // and its row would silently be left out.
        if (!certs.lastError().isEmpty()) {
            err() << "plemoctl: " << certs.lastError() << '\n';
            return 1;
        }
    }
    out() << ListHeading << rows;
    return 0;
}

// The flag ok stays false unless there is exactly one argument and all of it is a number, so one
// test covers both a wrong count and a key such as "12a".
int showCommand(const QStringList& args)
{
    bool ok = false;
    const qint64 corId = args.size() == 1 ? args[0].toLongLong(&ok) : 0;
    if (!ok)
        return usage();
    auto db = OpenCertDataOrSay();
    if (!db)
        return 1;
    return PrintCertificate(*db, corId, out(), err()) ? 0 : 1;
}

// A package command over the database; usage when its arguments are wrong.
int packageCommand(int (*command)(TDbDatabase&, const QStringList&, QTextStream&, QTextStream&),
                   const QStringList& args)
{
    // The database is opened before the command sees its arguments, so when it cannot be opened
    // the status is 1 whatever the arguments are.
    auto db = OpenCertDataOrSay();
    if (!db)
        return 1;
    const int status = command(*db, args, out(), err());
    // A command passed in here must keep 2 for wrong arguments. One that uses 2 for something else
    // needs a wrapper of its own, as repliesCommand is.
    return status == 2 ? usage() : status;
}

// Exit status 2 means a reply that did not verify, so wrong arguments are told apart.
int repliesCommand(const QStringList& args)
{
    auto db = OpenCertDataOrSay();
    if (!db)
        return 1;
    const int status = RepliesCommand(*db, args, out(), err());
    return status == ReplyUsage ? usage() : status;
}

} // namespace

// Prepares the environment, makes the application object and hands the remaining arguments to one
// command. The command word is looked at twice: raw in argv, because the kind of application must
// be chosen before it exists, and then among Qt's arguments.
int main(int argc, char** argv)
{
    // Composing pages needs fonts, hence a GUI application; it needs no display.
    const bool printing = argc > 1 && IsPrintCommand(QString::fromLocal8Bit(argv[1]));
    // Qt picks its platform plugin while the GUI application is constructed, so this must be set
    // before that. A platform the user has chosen is kept.
    if (printing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a session's runtime folder Qt warns on every run; a private one of this run's
    // own keeps the error output for errors.
    std::optional<QTemporaryDir> runtimeFolder;
    if (printing && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Made only when needed, so other commands leave no trace in the temporary folder. The
        // variable is declared before app and is therefore destroyed after it: the folder outlasts
        // the application that uses it.
        runtimeFolder.emplace();
        // When the folder cannot be made the variable stays unset and the command runs all the
        // same.
        if (runtimeFolder->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder->path()));
    }
    std::unique_ptr<QCoreApplication> app = printing
                                                ? std::make_unique<QGuiApplication>(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(u"plemoctl"_s);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    int status = 2;
    // Help is given only when nothing follows it. "--help list" matches no branch, so the usage
    // goes to the error output with status 2.
    if ((command == u"--help"_s || command == u"-h"_s || command == u"help"_s) && args.isEmpty()) {
        usage(out());
        status = 0;
    } else if (command == u"settings-file"_s && args.isEmpty()) {
        out() << SettingsFileName(ProgramFilePath()) << '\n';
        status = 0;
    } else if (command == u"setting"_s) {
        status = SettingCommand(args, out(), err());
        if (status == 2)
            status = usage();
    } else if (command == u"captions"_s) {
        status = captionsCommand(args);
    } else if (command == u"init-db"_s) {
        status = initDbCommand(args);
    } else if (command == u"patch-db"_s) {
        status = patchDbCommand(args);
    } else if (command == u"list"_s) {
        status = listCommand(args);
    } else if (command == u"find"_s) {
        status = findCommand(args);
    } else if (command == u"show"_s) {
        status = showCommand(args);
    } else if (command == u"export"_s) {
        status = packageCommand(ExportPackageCommand, args);
    } else if (command == u"import"_s) {
        status = packageCommand(ImportPackageCommand, args);
    } else if (command == u"load-goods"_s) {
        status = packageCommand(LoadGoodsCommand, args);
    } else if (command == u"replies"_s) {
        status = repliesCommand(args);
    } else if (command == u"reply"_s) {
        status = ReplyFileCommand(args, out(), err());
        status = status == ReplyUsage ? usage() : status;
    } else if (command == u"signing"_s) {
        status = SigningCommand(args, out(), err());
        if (status == 2)
            status = usage();
    } else if (command == u"send"_s) {
        status = packageCommand(SendCommand, args);
    } else if (IsPrintCommand(command)) {
        // Gets the function that opens the database, not an open one, so wrong arguments are
        // refused first. It prints its own usage text, which is why its status 2 is not turned
        // into usage() here.
        status = PrintCommand(command, args, OpenCertDataOrSay, out(), err());
    } else {
        status = usage();
    }
    // The branches above set status instead of returning, so each command ends in these flushes.
    // The early return for an empty command line does not need them, as usage flushes its own
    // stream.
    out().flush();
    err().flush();
    return status;
}
