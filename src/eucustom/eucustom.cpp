// The five exports of the signing library over OpenSSL CMS: signatures with the signed data
// inside (or detached), the key and certificate from a PKCS#12 file.

#include "eucustomsettings.h"
#include "eucustomwindow.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>

// C linkage keeps the names unmangled so a caller can look them up by name, and default visibility
// exports them even when the library is built with hidden symbols.
#define EU_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Deleter
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
    void operator()(PKCS12* p) const { PKCS12_free(p); }
};
template <typename T> using Owned = std::unique_ptr<T, Deleter>;

// One key for the whole process: sign() fills it on first use, EUReadPrivateKey() reloads it and
// EUFinalize() empties it. There is no lock, so calls that touch it must not overlap.
struct State
{
    bool initialized = false;
    Owned<EVP_PKEY> key;
    Owned<X509> cert;
    Owned<STACK_OF(X509)> chain;
};

State& state()
{
    static State s;
    return s;
}

void copyText(char* buffer, int size, const QByteArray& text)
{
    if (!buffer || size <= 0)
        return;
    // One byte is kept for the terminator: with size 65 an 80-byte text is cut to 64 bytes and
    // buffer[64] becomes 0.
    const int n = std::min<int>(size - 1, int(text.size()));
    std::memcpy(buffer, text.constData(), size_t(n));
    buffer[n] = 0;
}

// Appends the oldest queued OpenSSL error to the text, or nothing when the queue is empty, then
// clears the rest so a later failure does not report leftovers of this one.
QByteArray opensslError(const char* what)
{
    QByteArray text(what);
    const unsigned long code = ERR_get_error();
    if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    ERR_clear_error();
    return text;
}

// The held key is replaced only after the file has been parsed; a missing file, an unreadable
// password file or a parse error returns earlier and leaves the previous key in place.
bool readKey(QByteArray* error)
{
    const EUCustomSettings settings = EUCustomSettings::load();
    QFile file(settings.pkcs12File);
    if (settings.pkcs12File.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        *error = "no PKCS#12 file";
        return false;
    }
    const QByteArray bytes = file.readAll();
    QByteArray password;
    if (!settings.passwordFile.isEmpty()) {
        QFile secret(settings.passwordFile);
        if (!secret.open(QIODevice::ReadOnly)) {
            *error = "password file cannot be read";
            return false;
        }
        password = secret.readLine().trimmed();
    }
    // The BIO reads straight from bytes without a copy, so bytes has to stay alive and unchanged
    // until parsing is done.
    Owned<BIO> bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
    Owned<PKCS12> p12(d2i_PKCS12_bio(bio.get(), nullptr));
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    // Must start as null: PKCS12_parse() then allocates the stack, whereas it would append to one
    // it was given.
    STACK_OF(X509)* chain = nullptr;
    if (!p12 || !PKCS12_parse(p12.get(), password.constData(), &key, &cert, &chain)) {
        *error = opensslError("PKCS#12 file cannot be read");
        return false;
    }
    std::memset(password.data(), 0, size_t(password.size()));
    state().key.reset(key);
    state().cert.reset(cert);
    state().chain.reset(chain);
    return key && cert;
}

QByteArray readAll(const char* path, bool* ok)
{
    QFile file(QFile::decodeName(path));
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

bool writeAll(const char* path, BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::WriteOnly) && file.write(data, size) == size;
}

int sign(const char* source, const char* target, bool inside, QByteArray* error)
{
    // The key is read once and then reused, so changed key settings take effect here only after
    // EUReadPrivateKey() or EUFinalize().
    if (!state().key && !readKey(error))
        return 0;
    bool ok = false;
    const QByteArray data = readAll(source, &ok);
    if (!ok) {
        *error = "source file cannot be read";
        return 0;
    }
    Owned<BIO> in(BIO_new_mem_buf(data.constData(), int(data.size())));
    // CMS_BINARY keeps the bytes as they are instead of converting line ends to CRLF; check()
    // passes the same flag, and the two must agree.
    const unsigned flags = CMS_BINARY | (inside ? 0 : CMS_DETACHED);
    Owned<CMS_ContentInfo> cms(
        CMS_sign(state().cert.get(), state().key.get(), state().chain.get(), in.get(), flags));
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    if (!cms || !i2d_CMS_bio(out.get(), cms.get())) {
        *error = opensslError("signing failed");
        return 0;
    }
    if (!writeAll(target, out.get())) {
        *error = "signature file cannot be written";
        return 0;
    }
    return 1;
}

// target changes its role: with the data inside the signature it is the file to write, otherwise
// it is the existing data file to read.
int check(const char* signature, const char* target, bool inside, QByteArray* error)
{
    bool ok = false;
    const QByteArray der = readAll(signature, &ok);
    if (!ok) {
        *error = "signature file cannot be read";
        return 0;
    }
    Owned<BIO> in(BIO_new_mem_buf(der.constData(), int(der.size())));
    Owned<CMS_ContentInfo> cms(d2i_CMS_bio(in.get(), nullptr));
    if (!cms) {
        *error = opensslError("not a signature");
        return 0;
    }
    Owned<X509_STORE> store(X509_STORE_new());
    const QByteArray ca = QFile::encodeName(EUCustomSettings::load().caFile);
    if (ca.isEmpty() || !X509_STORE_load_file(store.get(), ca.constData())) {
        *error = opensslError("trusted certificates cannot be read");
        return 0;
    }
    QByteArray content;
    Owned<BIO> detached;
    if (!inside) {
        content = readAll(target, &ok);
        if (!ok) {
            *error = "data file cannot be read";
            return 0;
        }
        detached.reset(BIO_new_mem_buf(content.constData(), int(content.size())));
    }
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    // No extra certificates are passed, so the signer's must be inside the CMS. detached is null
    // for embedded data, which makes OpenSSL verify the content it carries and copy it to out.
    if (!CMS_verify(cms.get(), nullptr, store.get(), detached.get(), out.get(), CMS_BINARY)) {
        *error = opensslError("signature check failed");
        return 0;
    }
    // Written after verification, so a failed check leaves an existing target untouched.
    if (inside && !writeAll(target, out.get())) {
        *error = "data file cannot be written";
        return 0;
    }
    return 1;
}

} // namespace

EU_EXPORT int EUInitialize()
{
    state().initialized = true;
    return 1;
}

EU_EXPORT void EUFinalize()
{
    state().key.reset();
    state().cert.reset();
    state().chain.reset();
    state().initialized = false;
}

EU_EXPORT int EUGUIAndSettings()
{
    return ShowEUCustomSettingsWindow() ? 1 : 0;
}

// info must hold 1025 bytes and name 65, terminator included; null buffers are skipped. info
// receives text only on failure, name only on success.
EU_EXPORT int EUReadPrivateKey(char* info, char*, char*, char* name, char*, void*, void*)
{
    QByteArray error;
    if (!state().initialized || !readKey(&error)) {
        copyText(info, 1025, error.isEmpty() ? QByteArray("not initialised") : error);
        return 0;
    }
    // Zeroed because a certificate without a common name leaves the buffer unwritten; name then
    // comes back empty.
    char subject[65] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(state().cert.get()), NID_commonName, subject,
                              sizeof subject);
    copyText(name, 65, subject);
    return 1;
}

EU_EXPORT int EUProcessFile(const char* source, const char* target, int mode, int, int dataInside,
                            int, char*, char*, char*, char*, char*, char* errorText)
{
    QByteArray error;
    int result = 0;
    if (!state().initialized || !source || !target)
        error = "not initialised";
    else if (mode == -1)
        result = sign(source, target, dataInside != 0, &error);
    else if (mode == 0)
        result = check(source, target, dataInside != 0, &error);
    else
        error = "unknown mode";
    // Copied on success too, which leaves errorText as an empty string rather than stale text.
    copyText(errorText, 1025, error);
    return result;
}
