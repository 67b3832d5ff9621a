// The exports of the signing library over OpenSSL CMS: signatures with the signed data inside
// (or detached), the key and certificate from a PKCS#12 file, signatures checked against the
// CA certificates of the library's settings.

#include "eucustomkey.h"
#include "eucustomsettings.h"
#include "eucustomtexts.h"
#include "eucustomwindow.h"

#include <QFile>

#include <openssl/err.h>

#include <cstring>
#include <mutex>
#include <optional>

using namespace Qt::Literals::StringLiterals;

// C linkage keeps the plain names for lookup in the loaded library, and default visibility exports
// them even when the build hides other symbols.
#define EU_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// What the exports share between calls. EUFinalize clears both members.
struct State
{
    // While this is false, EUReadPrivateKey and EUProcessFile return 0 with a message.
    bool initialized = false;
    // Kept after a successful read so that later signatures do not open the key file again. Empty
    // means that the next signing reads it; storing new settings empties it for that reason.
    std::optional<EUKey> key;
};

State& state()
{
    static State s;
    return s;
}

// The program may sign on one thread while a reply is checked on another: the exports take
// turns on the one key state.
std::unique_lock<std::recursive_mutex> lockState()
{
    static std::recursive_mutex mutex;
    // The returned object carries the lock to the caller, which holds it until its local variable
    // goes out of scope.
    return std::unique_lock<std::recursive_mutex>(mutex);
}

// The size includes the terminating zero: a text of 20 bytes in a buffer of 15 leaves 14 bytes and
// the zero. A null buffer or a size of 0 is skipped, so callers may leave out results they do not
// want.
void copyText(char* buffer, int size, const QByteArray& text)
{
    if (!buffer || size <= 0)
        return;
    const int n = std::min<int>(size - 1, int(text.size()));
    std::memcpy(buffer, text.constData(), size_t(n));
    buffer[n] = 0;
}

void copyText(char* buffer, int size, const QString& text)
{
    copyText(buffer, size, text.toUtf8());
}

QString opensslError(const QString& what)
{
    QString text = what;
    // Takes the oldest entry of the thread's error queue, usually the nearest to the cause. The
    // rest is cleared below so that it cannot turn up in a later message.
    const unsigned long code = ERR_get_error();
    if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += u": "_s + QString::fromUtf8(buffer);
    }
    ERR_clear_error();
    return text;
}

bool readKey(QString* error)
{
    // Assigned on failure too, so a failed read also drops the key that was cached before.
    state().key = ReadStoredKey(EUCustomSettings::load(), error);
    return state().key.has_value();
}

// The flag tells an unreadable file from an empty one, since both give an empty array.
QByteArray readAll(const char* path, bool* ok)
{
    QFile file(QFile::decodeName(path));
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

bool writeAll(const char* path, BIO* bio)
{
    char* data = nullptr;
    // The pointer leads into the BIO's own memory and nothing is copied, so the BIO must stay
    // alive until the write is done.
    const long size = BIO_get_mem_data(bio, &data);
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::WriteOnly) && file.write(data, size) == size;
}

QString fileError(const char* what, const char* path)
{
    return Tr(what).arg(QFile::decodeName(path));
}

// Signs the source file into a DER-encoded CMS file. The key comes from the cache or, on the first
// signing, from the stored settings; with inside false the data is left out of the signature.
int sign(const char* source, const char* target, bool inside, QString* error)
{
    if (!state().key && !readKey(error))
        return 0;
    bool ok = false;
    const QByteArray data = readAll(source, &ok);
    if (!ok) {
        *error = fileError("Файл %1 не читается|Файл %1 не читається", source);
        return 0;
    }
    // The BIO reads straight from data without copying it, so data must stay unchanged while the
    // BIO is used.
    Owned<BIO> in(BIO_new_mem_buf(data.constData(), int(data.size())));
    // CMS_BINARY keeps the bytes as they are; without it OpenSSL would convert line ends to the
    // MIME text form, and the signature would cover different bytes than the file holds.
    const unsigned flags = CMS_BINARY | (inside ? 0 : CMS_DETACHED);
    const EUKey& key = *state().key;
    // The chain from the key file is put into the signature along with the signer's certificate,
    // so a checker can build the path to its CA.
    Owned<CMS_ContentInfo> cms(
        CMS_sign(key.cert.get(), key.key.get(), key.chain.get(), in.get(), flags));
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    if (!cms || !i2d_CMS_bio(out.get(), cms.get())) {
        *error = opensslError(Tr("Не удалось подписать|Не вдалося підписати"));
        return 0;
    }
    if (!writeAll(target, out.get())) {
        *error =
            fileError("Файл подписи %1 не записывается|Файл підпису %1 не записується", target);
        return 0;
    }
    return 1;
}

// The CA certificates of the settings; none with the reason when one cannot be used.
Owned<X509_STORE> trustedStore(QString* error)
{
    // Loaded anew for each check, so a changed CA list takes effect without resetting any state.
    const QStringList files = EUCustomSettings::load().caFiles;
    if (files.isEmpty()) {
        *error = Tr("Не заданы сертификаты ЦС для проверки подписей|Не задано сертифікатів "
                    "ЦСК для перевірки підписів");
        return nullptr;
    }
    Owned<X509_STORE> store(X509_STORE_new());
    for (const QString& file : files) {
        // Run first because it names the file and the reason more plainly than the OpenSSL error
        // would.
        if (const QString bad = CheckCaFile(file); !bad.isEmpty()) {
            *error = bad;
            return nullptr;
        }
        if (!X509_STORE_load_file(store.get(), QFile::encodeName(file).constData())) {
            *error = opensslError(Tr("Сертификаты ЦС из %1 не загружаются|Сертифікати ЦСК з "
                                     "%1 не завантажуються")
                                      .arg(file));
            return nullptr;
        }
    }
    return store;
}

// Checks a CMS signature file. With inside true, target receives the signed content; with inside
// false, target is the data file that the detached signature is checked against.
int check(const char* signature, const char* target, bool inside, QString* error)
{
    bool ok = false;
    const QByteArray der = readAll(signature, &ok);
    if (!ok) {
        *error = fileError("Файл подписи %1 не читается|Файл підпису %1 не читається", signature);
        return 0;
    }
    Owned<BIO> in(BIO_new_mem_buf(der.constData(), int(der.size())));
    Owned<CMS_ContentInfo> cms(d2i_CMS_bio(in.get(), nullptr));
    if (!cms) {
        *error = opensslError(fileError("Файл %1 не является подписью CMS|Файл %1 не є "
                                        "підписом CMS",
                                        signature));
        return 0;
    }
    const Owned<X509_STORE> store = trustedStore(error);
    if (!store)
        return 0;
    // Declared outside the block because the detached BIO reads from this array until CMS_verify
    // has finished.
    QByteArray content;
    Owned<BIO> detached;
    if (!inside) {
        content = readAll(target, &ok);
        if (!ok) {
            *error = fileError("Файл данных %1 не читается|Файл даних %1 не читається", target);
            return 0;
        }
        detached.reset(BIO_new_mem_buf(content.constData(), int(content.size())));
    }
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    // The null argument means that no extra certificates are supplied, so the signer's must be in
    // the signature itself. Its chain has to end in the store built above.
    if (!CMS_verify(cms.get(), nullptr, store.get(), detached.get(), out.get(), CMS_BINARY)) {
        *error = opensslError(Tr("Подпись не прошла проверку|Підпис не пройшов перевірку"));
        return 0;
    }
    // Written after the verification, so content of a rejected signature does not reach the target
    // file.
    if (inside && !writeAll(target, out.get())) {
        *error = fileError("Файл данных %1 не записывается|Файл даних %1 не записується", target);
        return 0;
    }
    return 1;
}

// Gives 14 digits, which fill the 15-byte validity buffers together with the terminating zero.
QByteArray stamp(const QDateTime& time)
{
    return time.toString(u"yyyyMMddhhmmss"_s).toLatin1();
}

} // namespace

EU_EXPORT int EUInitialize()
{
    // No key is read here; that waits for EUReadPrivateKey or the first signing.
    const auto lock = lockState();
    state().initialized = true;
    return 1;
}

EU_EXPORT void EUFinalize()
{
    const auto lock = lockState();
    state().key.reset();
    state().initialized = false;
}

// Not one of the five exports every signing library has: the program tells its interface
// language (1049, 1058) when the library offers this.
EU_EXPORT void EUSetLanguage(int language)
{
    SetEUCustomLanguage(language);
}

EU_EXPORT int EUGUIAndSettings()
{
    const auto lock = lockState();
    // The lock is held until the window function returns, so signing and checking on other threads
    // wait. The recursive mutex still lets this thread call the exports meanwhile.
    const bool changed = ShowEUCustomSettingsWindow();
    if (changed)
        state().key.reset();
    return changed ? 1 : 0;
}

// info: the subject on success, the cause on failure; serial1/serial2: the certificate's
// validity from and to as "yyyymmddhhmmss" (UTC); name: the common name; issuer: the issuer.
EU_EXPORT int EUReadPrivateKey(char* info, char* validFrom, char* validTo, char* name, char* issuer,
                               void*, void*)
{
    const auto lock = lockState();
    QString error;
    if (!state().initialized) {
        copyText(info, 1025, Tr("Библиотека не инициализирована|Бібліотеку не ініціалізовано"));
        return 0;
    }
    // Reads the key file again even when a key is cached, so the answer reflects the present file
    // and settings. On failure only info is filled.
    if (!readKey(&error)) {
        copyText(info, 1025, error);
        return 0;
    }
    const EUKeyInfo described = DescribeKey(*state().key);
    // The sizes are the buffer lengths the caller must provide, terminating zero included: 1025
    // for info and issuer, 15 for each date, 65 for the name.
    copyText(info, 1025, described.subject);
    copyText(validFrom, 15, stamp(described.notBefore));
    copyText(validTo, 15, stamp(described.notAfter));
    copyText(name, 65, described.commonName);
    copyText(issuer, 1025, described.issuer);
    return 1;
}

EU_EXPORT int EUProcessFile(const char* source, const char* target, int mode, int, int dataInside,
                            int, char*, char*, char*, char*, char*, char* errorText)
{
    const auto lock = lockState();
    QString error;
    int result = 0;
    if (!state().initialized || !source || !target)
        error = Tr("Библиотека не инициализирована|Бібліотеку не ініціалізовано");
    else if (mode == -1)
        result = sign(source, target, dataInside != 0, &error);
    else if (mode == 0)
        result = check(source, target, dataInside != 0, &error);
    else
        error = u"mode %1"_s.arg(mode);
    // Copied on success as well, which leaves an empty string in errorText.
    copyText(errorText, 1025, error);
    return result;
}

// Not one of the five exports: the key file, its password and the CA files (one per line)
// checked and kept, as the settings window's OK keeps them. errorText: 1025 bytes.
EU_EXPORT int EUStoreSettings(const char* keyFile, const char* password, const char* caFiles,
                              char* errorText)
{
    const auto lock = lockState();
    QString error;
    const QString secret = QString::fromUtf8(password ? password : "");
    const QStringList cas =
        QString::fromUtf8(caFiles ? caFiles : "").split(u'\n', Qt::SkipEmptyParts);
    // A null password asks to keep the stored one, while an empty string is itself a password to
    // try.
    const bool stored = StoreKeySettings(QFile::decodeName(keyFile ? keyFile : ""),
                                         password ? &secret : nullptr, cas, &error);
    if (stored)
        state().key.reset();
    copyText(errorText, 1025, error);
    return stored ? 1 : 0;
}

// Not one of the five exports: the settings as "Name<TAB>value" lines (KeyFile, PasswordStore,
// CAFile for each, SettingsFile), never the password. Returns the length needed.
EU_EXPORT int EUSettingsText(char* text, int size)
{
    const EUCustomSettings settings = EUCustomSettings::load();
    // All three values go into one arg() call, so a "%2" inside a file name is not taken for a
    // placeholder.
    QString lines = u"SettingsFile\t%1\nKeyFile\t%2\nPasswordStore\t%3\n"_s.arg(
        EUCustomSettings::fileName(), settings.keyFile,
        settings.passwordStore == EUCustomSettings::PasswordStore::Keyring  ? u"keyring"_s
        : settings.passwordStore == EUCustomSettings::PasswordStore::Sealed ? u"sealed"_s
                                                                            : u"none"_s);
    for (const QString& ca : settings.caFiles)
        lines += u"CAFile\t%1\n"_s.arg(ca);
    const QByteArray bytes = lines.toUtf8();
    copyText(text, size, bytes);
    // Counts the terminating zero: 40 bytes of text return 41. A caller can pass a null buffer
    // with size 0 to learn the length and then call again.
    return int(bytes.size()) + 1;
}
