#include "cli/signingcommand.h"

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

// The interface language of the stored settings, so the library's causes read as in the
// program.
void useStoredLanguage()
{
    const TXmlIniFile ini;
    TMainWindowSettings window;
    TMailParams mail;
    ReadMainSettingsLines(ini.ReadSectionValues(u"main"_s, u"PrivateSettings"_s), window, mail);
    SetCurrentLanguage(window.currentLanguage == LangRussian ? LangRussian : LangUkrainian);
}

std::unique_ptr<TSigningOperations> openLibrary(QTextStream& err)
{
    auto signing =
        std::make_unique<TSigningOperations>(FindEdsLibraryFolder(EdsLibraryPathSetting()));
    signing->setLoadErrorHandler([&err](const QString& text) {
        err << "plemoctl: " << PickLangText(EdsInitErrorText()) << ": " << PickLangText(text)
            << '\n';
    });
    return signing;
}

QString libraryFile(const TSigningOperations& signing)
{
    return TEdsLibrary(signing.LibraryFolder()).filePath();
}

// The first line of the file, without its line break; none when it cannot be read.
std::optional<QString> readPassword(const QString& file, QTextStream& err)
{
    QFile secret(file);
    if (!secret.open(QIODevice::ReadOnly)) {
        err << "plemoctl: " << file << ": " << secret.errorString() << '\n';
        return std::nullopt;
    }
    QByteArray line = secret.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const QString password = QString::fromUtf8(line);
    line.fill('\0');
    return password;
}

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
    const std::optional<QString> password = readPassword(passwordFile, err);
    if (!password)
        return 1;
    const auto signing = openLibrary(err);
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
    const auto signing = openLibrary(err);
    TEdsLibrary* library = signing->ReadyLibrary();
    if (!library)
        return 1;
    const TEdsLibrary::KeyReading key = library->readPrivateKey();
    out << "library\t" << libraryFile(*signing) << '\n';
    for (const QString& line : library->settingsText().split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        if (line.startsWith(u"CAFile\t"_s))
            out << "ca\t" << line.mid(tab + 1) << '\n';
        else if (line.startsWith(u"KeyFile\t"_s))
            out << "key file\t" << line.mid(tab + 1) << '\n';
        else if (line.startsWith(u"PasswordStore\t"_s))
            out << "password\t" << line.mid(tab + 1) << '\n';
    }
    if (!key.ok) {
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
    useStoredLanguage();
    if (args.value(0) == u"set"_s)
        return setCommand(args.mid(1), out, err);
    if (args.size() == 1 && args[0] == u"check"_s)
        return checkCommand(out, err);
    return 2;
}
