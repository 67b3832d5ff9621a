/*
 * Reads a private key with its certificate from a PKCS#12 file, describes it, and checks new
 * settings before they are kept. ReadKeyFile is the common path: both signing with the stored key
 * and storing a new one go through it, so a key file that signing would refuse is refused on
 * storing too. Each step reports its own cause through error, and the checks run from the file to
 * the password, then the contents and the dates. The OpenSSL error queue is cleared along the way,
 * because a later message would otherwise pick up an old entry.
 */
#include "eucustomkey.h"

#include "eucustompassword.h"
#include "eucustomtexts.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/pem.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Mode 0600 has none of these bits, while 0640 and 0604 each have one and are refused.
constexpr QFileDevice::Permissions ReadableByOthers =
    QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Gives an invalid QDateTime when the time is null or cannot be converted.
QDateTime toDateTime(const ASN1_TIME* time)
{
    tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    // The tm structure counts years from 1900 and months from 0: tm_year 125 with tm_mon 0 is
    // January 2025.
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

QString nameText(const X509_NAME* name)
{
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    // Without ESC_MSB in the flags, non-ASCII letters stay as UTF-8 instead of becoming backslash
    // escapes, so Cyrillic names remain readable.
    X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    // Copies the text out before the BIO that owns the memory is freed.
    return QString::fromUtf8(data, size);
}

QString day(const QDateTime& time)
{
    return time.toString(u"dd.MM.yyyy"_s);
}

// Tests the password against the file's MAC alone, which lets ReadKeyFile tell a wrong password
// from a damaged file. A file without a MAC has nothing to compare, so it passes and the parser
// decides.
bool passwordOpens(PKCS12* p12, const QByteArray& password)
{
    if (!PKCS12_mac_present(p12))
        return true;
    if (PKCS12_verify_mac(p12, password.constData(), int(password.size())) == 1)
        return true;
    // An empty password may have been written as none at all.
    return password.isEmpty() && PKCS12_verify_mac(p12, nullptr, 0) == 1;
}

std::optional<QByteArray> readProtectedFile(const QString& path, QString* error)
{
    // The checks go from the plainest cause to the least specific, so that the user sees the most
    // useful message. The permissions are tested before the file is opened.
    const QFileInfo info(path);
    if (path.isEmpty()) {
        *error = Tr("Файл ключа не задан: откройте параметры библиотеки подписи или выполните "
                    "plemoctl signing set|Файл ключа не задано: відкрийте параметри бібліотеки "
                    "підпису або виконайте plemoctl signing set");
        return std::nullopt;
    }
    if (!info.exists()) {
        *error = Tr("Файл ключа %1 не найден|Файл ключа %1 не знайдено").arg(path);
        return std::nullopt;
    }
    if ((info.permissions() & ReadableByOthers) != 0) {
        *error = Tr("Файл ключа %1 доступен для чтения другим пользователям; оставьте доступ "
                    "только владельцу (chmod 600 %1)|Файл ключа %1 можуть читати інші "
                    "користувачі; залиште доступ лише власнику (chmod 600 %1)")
                     .arg(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = Tr("Файл ключа %1 не читается: %2|Файл ключа %1 не читається: %2")
                     .arg(path, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

QString validityError(const QString& path, X509* cert)
{
    const QDateTime notBefore = toDateTime(X509_get0_notBefore(cert));
    const QDateTime notAfter = toDateTime(X509_get0_notAfter(cert));
    // X509_cmp_current_time gives a negative result for a time in the past and a positive one for
    // a time in the future.
    if (X509_cmp_current_time(X509_get0_notAfter(cert)) < 0)
        return Tr("Срок действия сертификата ключа %1 истёк %2|Строк дії сертифіката ключа %1 "
                  "закінчився %2")
            .arg(path, day(notAfter));
    if (X509_cmp_current_time(X509_get0_notBefore(cert)) > 0)
        return Tr("Сертификат ключа %1 действует только с %2|Сертифікат ключа %1 діє лише з %2")
            .arg(path, day(notBefore));
    return {};
}

} // namespace

// Returns the key only when the file opens with the password, holds a private key with its
// matching certificate, and that certificate is within its dates. Otherwise the result is empty
// and error has the reason.
std::optional<EUKey> ReadKeyFile(const QString& path, const QString& password, QString* error)
{
    const std::optional<QByteArray> bytes = readProtectedFile(path, error);
    if (!bytes)
        return std::nullopt;
    Owned<BIO> bio(BIO_new_mem_buf(bytes->constData(), int(bytes->size())));
    Owned<PKCS12> p12(d2i_PKCS12_bio(bio.get(), nullptr));
    ERR_clear_error();
    if (!p12) {
        *error = Tr("Файл %1 не является файлом ключа PKCS#12|Файл %1 не є файлом ключа PKCS#12")
                     .arg(path);
        return std::nullopt;
    }
    QByteArray secret = password.toUtf8();
    if (!passwordOpens(p12.get(), secret)) {
        ERR_clear_error();
        *error = Tr("Неверный пароль ключа %1|Невірний пароль ключа %1").arg(path);
        return std::nullopt;
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;
    const int parsed = PKCS12_parse(p12.get(), secret.constData(), &key, &cert, &chain);
    std::fill(secret.begin(), secret.end(), '\0');
    ERR_clear_error();
    // The raw pointers get their owners before the checks below, so that every return frees them.
    EUKey result{Owned<EVP_PKEY>(key), Owned<X509>(cert), Owned<STACK_OF(X509)>(chain)};
    if (!parsed) {
        *error = Tr("Файл ключа %1 повреждён|Файл ключа %1 пошкоджено").arg(path);
        return std::nullopt;
    }
    if (!result.key) {
        *error = Tr("В файле %1 нет личного ключа|У файлі %1 немає особистого ключа").arg(path);
        return std::nullopt;
    }
    // The parser pairs the key only with a certificate that matches it.
    if (!result.cert || X509_check_private_key(result.cert.get(), result.key.get()) != 1) {
        ERR_clear_error();
        *error = result.chain && sk_X509_num(result.chain.get()) > 0
                     ? Tr("Личный ключ в файле %1 не соответствует его сертификату|Особистий "
                          "ключ у файлі %1 не відповідає його сертифікату")
                           .arg(path)
                     : Tr("В файле %1 нет сертификата ключа|У файлі %1 немає сертифіката ключа")
                           .arg(path);
        return std::nullopt;
    }
    if (const QString invalid = validityError(path, result.cert.get()); !invalid.isEmpty()) {
        *error = invalid;
        return std::nullopt;
    }
    return result;
}

std::optional<EUKey> ReadStoredKey(const EUCustomSettings& settings, QString* error)
{
    // An empty path goes straight to ReadKeyFile for its "not set" message, without asking the
    // password store.
    if (settings.keyFile.isEmpty())
        return ReadKeyFile(settings.keyFile, {}, error);
    const std::optional<QString> password = KeptKeyPassword(settings, error);
    if (!password)
        return std::nullopt;
    return ReadKeyFile(settings.keyFile, *password, error);
}

EUKeyInfo DescribeKey(const EUKey& key)
{
    EUKeyInfo info;
    info.subject = nameText(X509_get_subject_name(key.cert.get()));
    info.issuer = nameText(X509_get_issuer_name(key.cert.get()));
    char name[256] = {};
    // The result is negative when the subject has no common name, and the field then stays empty.
    // The buffer holds up to 255 bytes and the terminating zero.
    if (X509_NAME_get_text_by_NID(X509_get_subject_name(key.cert.get()), NID_commonName, name,
                                  sizeof name) > 0)
        info.commonName = QString::fromUtf8(name);
    info.notBefore = toDateTime(X509_get0_notBefore(key.cert.get()));
    info.notAfter = toDateTime(X509_get0_notAfter(key.cert.get()));
    return info;
}

// Returns an empty string when the file starts with a usable certificate, otherwise the reason.
// PEM is tried first and then DER; only the first certificate is parsed.
QString CheckCaFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Tr("Файл сертификатов ЦС %1 не читается: %2|Файл сертифікатів ЦСК %1 не "
                  "читається: %2")
            .arg(path, file.errorString());
    const QByteArray bytes = file.readAll();
    Owned<BIO> bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
    Owned<X509> first(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!first) {
        // The PEM attempt has consumed the first BIO, so the DER attempt needs a new one over the
        // same bytes.
        Owned<BIO> der(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
        first.reset(d2i_X509_bio(der.get(), nullptr));
    }
    ERR_clear_error();
    if (!first)
        return Tr("В файле %1 нет сертификата ЦС (PEM или DER)|У файлі %1 немає сертифіката "
                  "ЦСК (PEM або DER)")
            .arg(path);
    return {};
}

// Checks everything before anything is kept: a bad path, password, key or CA file returns false
// with the earlier settings still in place. A null password means the one already stored.
bool StoreKeySettings(const QString& keyFile, const QString* password, const QStringList& caFiles,
                      QString* error)
{
    const QString absoluteKey = keyFile.isEmpty() ? keyFile : QFileInfo(keyFile).absoluteFilePath();
    // The settings pass between program and library as text with one value per line, so a line
    // break in a name would split it in two.
    const QStringList named = QStringList(caFiles) << keyFile;
    for (const QString& path : named) {
        if (path.contains(u'\n') || path.contains(u'\r')) {
            *error = Tr("Имя файла с переводом строки: %1|Ім'я файлу з переведенням рядка: %1")
                         .arg(path);
            return false;
        }
    }
    EUCustomSettings settings = EUCustomSettings::load();
    QString kept;
    if (!password) {
        // The stored password belongs to the stored key file, so it can be reused only when the
        // path is the same. Both sides are compared as absolute paths, and a different key needs
        // its password typed in.
        if (QFileInfo(settings.keyFile).absoluteFilePath() != absoluteKey ||
            settings.keyFile.isEmpty()) {
            *error = Tr("Введите пароль ключа|Введіть пароль ключа");
            return false;
        }
        const std::optional<QString> stored = KeptKeyPassword(settings, error);
        if (!stored)
            return false;
        kept = *stored;
        // Points at the local copy, which lives to the end of the function, so the code below
        // treats both cases alike.
        password = &kept;
    }
    // The key itself is discarded; the read serves to prove that file and password fit together.
    if (!ReadKeyFile(absoluteKey, *password, error))
        return false;
    QStringList cas;
    for (const QString& ca : caFiles) {
        // Absolute paths keep the settings valid when the program later runs in another folder.
        // They also let the duplicate test below match "ca.pem" with "./../x/ca.pem" only if both
        // resolve to the same text.
        const QString absolute = QFileInfo(ca).absoluteFilePath();
        if (const QString bad = CheckCaFile(absolute); !bad.isEmpty()) {
            *error = bad;
            return false;
        }
        if (!cas.contains(absolute))
            cas << absolute;
    }
    settings.keyFile = absoluteKey;
    settings.caFiles = cas;
    // The password is kept first, and if that fails the settings file is not saved.
    return KeepKeyPassword(settings, *password, error) && settings.save(error);
}
