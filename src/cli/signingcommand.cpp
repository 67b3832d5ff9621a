/*
 * Stores the signing key settings through the signing library and reports what the library
 * currently holds. Both subcommands open the library of the stored folder and need ReadyLibrary()
 * to give a pointer; otherwise they return 1. The settings come back from the library as
 * "Name<TAB>value" lines, which set uses to carry over CA files and check uses for its report. The
 * stored language is applied first, because the messages depend on it.
 */
#include "cli/signingcommand.h"

#include "cli/passwordfile.h"
#include "cli/storedsettings.h"

#include "base/langtext.h"
#include "base/xmlinifile.h"
#include "settings/mainsettings.h"
#include "signing/edslibrary.h"
#include "signing/librarylocation.h"
#include "signing/signingoperations.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

QString libraryFile(const TSigningOperations& signing)
{
    return TEdsLibrary(signing.LibraryFolder()).filePath();
}

// Turns "20250131120000" into "31.01.2025 12:00 UTC". The digits are taken over without a time
// zone conversion, and a stamp that does not parse is returned as it came.
QString validity(const QString& stamp)
{
    const QDateTime time = QDateTime::fromString(stamp, u"yyyyMMddhhmmss"_s);
    return time.isValid() ? time.toString(u"dd.MM.yyyy hh:mm"_s) + u" UTC"_s : stamp;
}

int setCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString key;
    QString passwordFile;
    QStringList cas;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // Options come in pairs, so a name in the last place has no value and the arguments are
        // wrong. Repeating --ca collects files, while a repeated --key or --password-file keeps
        // the last value.
        if (i + 1 == args.size())
            return 2;
        const QString& name = args[i];
        const QString& value = args[++i];
        if (name == u"--key"_s)
            key = value;
        else if (name == u"--password-file"_s)
            passwordFile = value;
        else if (name == u"--ca"_s)
            cas << value;
        else
            return 2;
    }
    if (key.isEmpty() || passwordFile.isEmpty())
        return 2;
    // Read before the library is opened, so an unusable password file ends the command early.
    const std::optional<QString> password = ReadPasswordFile(passwordFile, err);
    if (!password)
        return 1;
    const auto signing = OpenStoredSigningLibrary(err);
    TEdsLibrary* library = signing->ReadyLibrary();
    if (!library)
        return 1;
    if (!library->canStoreSettings()) {
        err << "plemoctl: " << libraryFile(*signing)
            << ": this signing library takes its settings only in its own window\n";
        return 1;
    }
    // Without --ca the CA files already kept stay: a new key leaves the customs CAs alone.
    if (cas.isEmpty())
        for (const QString& line : library->settingsText().split(u'\n', Qt::SkipEmptyParts))
            if (line.startsWith(u"CAFile\t"_s))
                cas << line.mid(line.indexOf(u'\t') + 1);
    QString error;
    if (!library->storeSettings(key, *password, cas, &error)) {
        err << "plemoctl: " << error << '\n';
        return 1;
    }
    out << "kept: " << key << '\n';
    for (const QString& ca : cas)
        out << "ca\t" << ca << '\n';
    return 0;
}

int checkCommand(QTextStream& out, QTextStream& err)
{
    const auto signing = OpenStoredSigningLibrary(err);
    TEdsLibrary* library = signing->ReadyLibrary();
    if (!library)
        return 1;
    // The result is kept until the settings are printed, so the library, CA and key file lines
    // appear even when the key cannot be read.
    const TEdsLibrary::KeyReading key = library->readPrivateKey();
    out << "library\t" << libraryFile(*signing) << '\n';
    for (const QString& line : library->settingsText().split(u'\n', Qt::SkipEmptyParts)) {
        // Each prefix tested below includes the tab, so the position is valid in every branch that
        // uses it; lines with other names are passed over.
        const qsizetype tab = line.indexOf(u'\t');
        if (line.startsWith(u"CAFile\t"_s))
            out << "ca\t" << line.mid(tab + 1) << '\n';
        else if (line.startsWith(u"KeyFile\t"_s))
            out << "key file\t" << line.mid(tab + 1) << '\n';
        else if (line.startsWith(u"PasswordStore\t"_s))
            out << "password\t" << line.mid(tab + 1) << '\n';
    }
    if (!key.ok) {
        // Flushed so that the settings come before the error when both streams go to one terminal.
        out.flush();
        err << "plemoctl: " << (key.text.isEmpty() ? u"the private key cannot be read"_s : key.text)
            << '\n';
        return 1;
    }
    out << "subject\t" << key.text << '\n';
    out << "issuer\t" << key.issuer << '\n';
    out << "valid from\t" << validity(key.validFrom) << '\n';
    out << "valid to\t" << validity(key.validTo) << '\n';
    return 0;
}

} // namespace

int SigningCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Filled only because the reader requires it; the language is all that is used here.
    TMailParams mail;
    UseStoredLanguage(ReadStoredMainSettings(mail));
    // value(0) gives an empty string for an empty list, where args[0] would be out of range.
    if (args.value(0) == u"set"_s)
        return setCommand(args.mid(1), out, err);
    if (args.size() == 1 && args[0] == u"check"_s)
        return checkCommand(out, err);
    return 2;
}
