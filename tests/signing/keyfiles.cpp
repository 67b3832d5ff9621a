/*
 * Builds PKCS#12 key files for the signing tests, some of them faulty in a chosen way. The test
 * CA's key and certificate are read from disk, a new key gets a certificate signed by that CA with
 * the wanted validity, and the two are packed under a password and written out. When a mismatch is
 * asked for, a second key goes into the file in place of the certificate's own. OpenSSL objects
 * are held by smart pointers, so the early returns release them.
 */
#include "keyfiles.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

namespace {

// Makes a deleter type out of an OpenSSL free function. The function is a template argument, so
// the deleter holds no data and a pointer needs no function passed when it is made.
template <typename T, void (*Free)(T*)> struct Freer
{
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using P12 = std::unique_ptr<PKCS12, Freer<PKCS12, PKCS12_free>>;

Key newKey()
{
    return Key(EVP_EC_gen("P-256"));
}

// Fills key and cert from the CA's PEM files and returns true only if both could be parsed.
bool readCa(const TestCa& ca, Key& key, Cert& cert)
{
    Bio keyBio(BIO_new_file(ca.path(QStringLiteral("ca.key")).toLocal8Bit().constData(), "r"));
    Bio certBio(BIO_new_file(ca.caFile().toLocal8Bit().constData(), "r"));
    if (!keyBio || !certBio)
        return false;
    key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    cert.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    return key && cert;
}

Cert signedCert(EVP_PKEY* subjectKey, const TestKeyFile& shape, EVP_PKEY* caKey, X509* caCert)
{
    Cert cert(X509_new());
    // The version field counts from zero, so 2 means an X.509 v3 certificate.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 4711);
    // Both limits are offsets from now in seconds, at 86400 a day. With -5 and -1 the certificate
    // began five days ago and ended yesterday.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), long(shape.validFromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(shape.validToDays) * 86400);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Shaped Exporter"), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(caCert));
    X509_set_pubkey(cert.get(), subjectKey);
    // Signing comes last because the signature covers every field set above; a later change would
    // make it invalid.
    if (X509_sign(cert.get(), caKey, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

// A key and an unrelated certificate in one file, which PKCS12_create refuses to make.
P12 mismatchedP12(EVP_PKEY* key, X509* cert, const char* password)
{
    // Both stacks start as null and are created by the first call that adds to them. Bags are
    // packed into a safe and safes into the file, so each stack can be freed once the next level
    // is made.
    STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
    STACK_OF(PKCS7)* safes = nullptr;
    if (!PKCS12_add_cert(&bags, cert) ||
        !PKCS12_add_key(&bags, key, 0, PKCS12_DEFAULT_ITER, NID_aes_256_cbc, password) ||
        !PKCS12_add_safe(&safes, bags, -1, 0, password))
        return nullptr;
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    P12 p12(PKCS12_add_safes(safes, 0));
    sk_PKCS7_pop_free(safes, PKCS7_free);
    // The MAC is made with the password, and a reader checks the password and the content against
    // it.
    if (p12 && !PKCS12_set_mac(p12.get(), password, -1, nullptr, 0, PKCS12_DEFAULT_ITER, nullptr))
        return nullptr;
    return p12;
}

} // namespace

bool WriteTestKeyFile(const TestCa& ca, const TestKeyFile& shape, const QString& path,
                      const QByteArray& password, QString* error)
{
    Key caKey;
    Cert caCert;
    if (!readCa(ca, caKey, caCert)) {
        *error = QStringLiteral("CA key or certificate cannot be read");
        return false;
    }
    const Key key = newKey();
    // A second key with no tie to the certificate, used only for the mismatched shape.
    const Key other = newKey();
    const Cert cert = signedCert(key.get(), shape, caKey.get(), caCert.get());
    if (!key || !other || !cert) {
        *error = QStringLiteral("key or certificate cannot be made");
        return false;
    }
    P12 p12(shape.matchingKey
                ? PKCS12_create(password.constData(), "key", key.get(), cert.get(), nullptr, 0, 0,
                                0, 0, 0)
                : mismatchedP12(other.get(), cert.get(), password.constData()).release());
    // The first call, given no buffer, only measures. The second writes and moves its pointer
    // forward, so it gets the copy out and not the array's own pointer. A failed p12 counts as
    // size 0 and ends in the error before the second call.
    int size = p12 ? i2d_PKCS12(p12.get(), nullptr) : 0;
    QByteArray der(size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    if (size <= 0 || i2d_PKCS12(p12.get(), &out) != size) {
        *error = QStringLiteral("PKCS#12 cannot be made");
        return false;
    }
    QFile file(path);
    // The mode is narrowed while the file is still empty, so the key bytes are never written to a
    // file others can read.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(der) != der.size()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
