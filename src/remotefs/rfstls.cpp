/*
 * Makes, stores, checks and loads one private key with its self-signed certificate, and builds the
 * TLS settings for both ends. loadOrMakeIdentity drives most of it: with neither file present it
 * generates a pair in memory and writes both files, then reads them back from disk, so a fresh
 * pair passes the same tests for rights, match and parsing as an old one. Both configurations
 * leave the certificate decision outside the TLS library: the server asks for none, and the client
 * goes on with whatever it is shown until the fingerprint is compared. The last two functions word
 * the refusals for the user.
 */
#include "remotefs/rfstls.h"

#include "base/langtext.h"
#include "remotefs/rfswire.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace RfsTls {

namespace {

// The release function is a template argument, not a stored pointer, so the type alone fixes which
// OpenSSL call frees the object and early returns leak nothing.
template <auto Free> struct Deleter
{
    template <typename T> void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Bignum = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

// 20 * 365 * 24 * 3600 is 630,720,000 seconds, which fits a 32-bit long. Leap days are not
// counted, so the span ends about five days short of twenty calendar years.
constexpr long ValidSeconds = 20L * 365 * 24 * 3600;

// The memory BIO keeps ownership of the bytes it points to, so they are copied here before the BIO
// is freed.
QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? QByteArray(data, qsizetype(size)) : QByteArray();
}

// The key and its self-signed certificate, both as PEM; empty on failure.
bool makePair(const QString& commonName, QByteArray& keyPem, QByteArray& certPem)
{
    PKey key(EVP_EC_gen("P-256"));
    Cert cert(X509_new());
    Bignum serial(BN_new());
    // The serial is 64 random bits with none forced, which keeps separately made certificates
    // apart without a stored counter.
    if (!key || !cert || !serial || !BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY))
        return false;
    // A common name may hold 64 characters at most and OpenSSL refuses a longer one. The cut comes
    // before the encoding because the limit counts characters: 64 Cyrillic letters pass although
    // they take 128 bytes.
    const QByteArray name = commonName.left(64).toUtf8();
    X509_NAME* subject = X509_get_subject_name(cert.get());
    // Versions count from zero, so 2 means X.509 v3. Validity starts an hour back to tolerate a
    // clock that runs behind. The issuer is the certificate's own subject, which makes it
    // self-signed, and signing comes last because the signature covers every field set before it.
    if (!X509_set_version(cert.get(), 2) ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) ||
        !X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), ValidSeconds) ||
        !X509_set_pubkey(cert.get(), key.get()) ||
        !X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(name.constData()),
                                    int(name.size()), -1, 0) ||
        !X509_set_issuer_name(cert.get(), subject) ||
        X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return false;
    // The null cipher writes the key without a passphrase, so its secrecy rests on the 0600 mode
    // that loadOrMakeIdentity gives the file.
    Bio keyOut(BIO_new(BIO_s_mem()));
    Bio certOut(BIO_new(BIO_s_mem()));
    if (!keyOut || !certOut ||
        !PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) ||
        !PEM_write_bio_X509(certOut.get(), cert.get()))
        return false;
    keyPem = bioBytes(keyOut.get());
    certPem = bioBytes(certOut.get());
    return !keyPem.isEmpty() && !certPem.isEmpty();
}

// Writes a new file with the mode, failing when one is already there.
bool writeNew(const QString& path, const QByteArray& content, mode_t mode, QString& error)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        error = u"Cannot make %1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QFile file;
    // AutoCloseHandle passes the descriptor to the QFile, so close() below releases it and no
    // separate ::close may follow.
    file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    // The flush must come before fsync, which sees only what has left QFile's own buffer. The mode
    // is set again because the umask may have taken bits from it at open: under umask 077 a 0644
    // file would start as 0600.
    const bool written = file.write(content) == content.size() && file.flush() &&
                         ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
    file.close();
    if (!written) {
        error = u"Cannot write %1"_s.arg(path);
        // A partial file is removed so that the next start does not take it for a stored one.
        QFile::remove(path);
    }
    return written;
}

// Reads 64 KiB at most. An empty file fails just like an unreadable one.
bool readAll(const QString& path, QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.read(64 * 1024);
    return !content.isEmpty();
}

// True when the PEM key and certificate load and the key is the certificate's.
bool pairMatches(const QByteArray& keyPem, const QByteArray& certPem)
{
    // These BIOs read straight from the arrays without copying, so both arrays must outlive them.
    Bio keyIn(BIO_new_mem_buf(keyPem.constData(), int(keyPem.size())));
    Bio certIn(BIO_new_mem_buf(certPem.constData(), int(certPem.size())));
    if (!keyIn || !certIn)
        return false;
    PKey key(PEM_read_bio_PrivateKey(keyIn.get(), nullptr, nullptr, nullptr));
    Cert cert(PEM_read_bio_X509(certIn.get(), nullptr, nullptr, nullptr));
    return key && cert && X509_check_private_key(cert.get(), key.get()) == 1;
}

} // namespace

QString keyPath(const QString& folder)
{
    return QDir(folder).filePath(u"plemo-server.key"_s);
}

QString certificatePath(const QString& folder)
{
    return QDir(folder).filePath(u"plemo-server.crt"_s);
}

// The caller's identity is assigned only after the last check, so a failure leaves it as it was
// and puts the reason in error.
bool loadOrMakeIdentity(const QString& folder, const QString& commonName, Identity& identity,
                        QString& error)
{
    if (!QDir().mkpath(folder)) {
        error = u"Cannot make %1"_s.arg(folder);
        return false;
    }
    const QString keyFile = keyPath(folder);
    const QString certFile = certificatePath(folder);
    const bool hasKey = QFileInfo::exists(keyFile);
    const bool hasCert = QFileInfo::exists(certFile);
    if (hasKey != hasCert) {
        error = u"%1 holds only half of the server's key pair: remove %2 and %3 to make a new "
                "one (clients must then learn the new certificate from the database)"_s.arg(
                    folder, keyFile, certFile);
        return false;
    }
    // The test above leaves only both or neither, so no key here means no certificate either, and
    // both names are free for writeNew.
    if (!hasKey) {
        QByteArray keyPem, certPem;
        if (!makePair(commonName, keyPem, certPem)) {
            error = u"The server's key and certificate could not be made"_s;
            return false;
        }
        // A crash between the two leaves a half pair, which the next start refuses.
        if (!writeNew(certFile, certPem, 0644, error) || !writeNew(keyFile, keyPem, 0600, error))
            return false;
    }
    // This runs for a new pair as well as a stored one. The certificate gets no such test because
    // it is public and written as 0644.
    if (!RfsWire::ownedPrivately(keyFile)) {
        error = u"%1 must belong to this user and be readable by no one else (chmod 600)"_s.arg(
            keyFile);
        return false;
    }
    QByteArray keyPem, certPem;
    if (!readAll(keyFile, keyPem) || !readAll(certFile, certPem)) {
        error = u"Cannot read %1 or %2"_s.arg(keyFile, certFile);
        return false;
    }
    if (!pairMatches(keyPem, certPem)) {
        error = u"%1 and %2 are damaged or do not belong together"_s.arg(keyFile, certFile);
        return false;
    }
    // QSslKey must be told the algorithm. makePair makes EC keys only, and the second attempt lets
    // a stored RSA pair load too.
    QSslKey key(keyPem, QSsl::Ec);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa);
    // Exactly one certificate is accepted, so there is no doubt which one the fingerprint stands
    // for.
    const QList<QSslCertificate> certs = QSslCertificate::fromData(certPem, QSsl::Pem);
    if (key.isNull() || certs.size() != 1) {
        error = u"%1 or %2 is damaged"_s.arg(keyFile, certFile);
        return false;
    }
    identity.key = key;
    identity.certificate = certs.first();
    return true;
}

// Gives 64 hex digits, or an empty string for a null certificate, which a caller must not treat as
// a fingerprint.
QString fingerprint(const QSslCertificate& certificate)
{
    if (certificate.isNull())
        return {};
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
}

// VerifyNone means that clients are not asked for a certificate, so who they are has to be settled
// above TLS.
QSslConfiguration serverConfiguration(const Identity& identity)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPrivateKey(identity.key);
    config.setLocalCertificate(identity.certificate);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

// QueryPeer asks for the certificate but carries on when it fails the usual chain check.
// VerifyPeer would end the handshake, since no CA vouches for a self-signed certificate.
QSslConfiguration clientConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    // The certificate is checked against the pinned fingerprint once the handshake is done,
    // and nothing is sent before that.
    config.setPeerVerifyMode(QSslSocket::QueryPeer);
    return config;
}

// Both language halves carry %1 and %2, so the two arg calls fit whichever half is picked.
QString pinMismatchText(const QString& host, quint16 port)
{
    return PickLangText(u"Файловый сервер %1:%2 предъявил не тот сертификат, который "
                        u"зарегистрирован в базе данных. Соединение отклонено: возможно, "
                        u"кто-то выдаёт себя за сервер офиса. Обратитесь к администратору.|"
                        u"Файловий сервер %1:%2 надав не той сертифікат, що зареєстрований у "
                        u"базі даних. З'єднання відхилено: можливо, хтось видає себе за сервер "
                        u"офісу. Зверніться до адміністратора."_s)
        .arg(host)
        .arg(port);
}

QString noFingerprintText(const QString& host, quint16 port)
{
    return PickLangText(u"Для файлового сервера %1:%2 в базе данных не зарегистрирован "
                        u"сертификат. Соединение отклонено: обновите plemo-server.|Для "
                        u"файлового сервера %1:%2 у базі даних не зареєстровано сертифікат. "
                        u"З'єднання відхилено: оновіть plemo-server."_s)
        .arg(host)
        .arg(port);
}

} // namespace RfsTls
