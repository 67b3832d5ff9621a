/*
 * Seals passwords with AES-256-GCM under a random key kept in a file in the user's configuration
 * folder, and opens them again. Protecting reads or creates the key, seals the UTF-8 text and
 * returns it as Base64; unprotecting goes the other way and reports failure as nullopt.
 * ReadStoredPassword also takes values that are merely Base64 and carry no seal. The key is read
 * from disk each time it is needed, and a replacement forced by its file permissions raises a flag
 * that can be collected once.
 */
#include "passwordprotect.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int KeySize = 32;
// 12 bytes is the GCM default in OpenSSL; another size would also need the context's IV length set
// before the nonce is given.
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
// Marks sealed text and binds the format version into the tag.
const QByteArray Magic = QByteArrayLiteral("PLP1");

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions GroupOrOthers =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext()
{
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

// A failing generator gives nullopt, so the zero-filled buffer is never used as a key or nonce.
std::optional<QByteArray> randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        return std::nullopt;
    return bytes;
}

bool& keyReplaced()
{
    static bool replaced = false;
    return replaced;
}

std::optional<QByteArray> createKey();

// Gives nullopt when the file is missing, cannot be opened or has the wrong length; the caller
// decides whether to create a new key.
std::optional<QByteArray> readKey()
{
    QFile file(PasswordKeyFileName());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A key others could read may be known to them: it is replaced, and the passwords it
    // sealed have to be typed again.
    if ((file.permissions() & GroupOrOthers) != 0) {
        // Closed before the replacement because some systems refuse to replace a file that is
        // open.
        file.close();
        auto key = createKey();
        // Raised only after the new key is on disk, since until then the old one is still in
        // place.
        if (key)
            keyReplaced() = true;
        return key;
    }
    // Asking for one byte more than needed exposes a file that is too long: it returns 33 bytes
    // and fails the size check.
    const QByteArray key = file.read(KeySize + 1);
    if (key.size() != KeySize)
        return std::nullopt;
    return key;
}

// A new key replaces a missing or broken one; what was sealed under a broken key is lost
// anyway.
std::optional<QByteArray> createKey()
{
    const QString fileName = PasswordKeyFileName();
    if (!QDir().mkpath(QFileInfo(fileName).path()))
        return std::nullopt;
    const auto key = randomBytes(KeySize);
    if (!key)
        return std::nullopt;
    // QSaveFile writes to a temporary file and swaps it in at commit, so a failure on the way
    // leaves the existing key as it was. Permissions are narrowed before the key bytes are
    // written.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnly) ||
        file.write(*key) != KeySize || !file.commit())
        return std::nullopt;
    return key;
}

// The result is mark, nonce, ciphertext and tag in that order. An 8-byte password gives 4 + 12 + 8
// + 16 = 40 bytes, and unseal depends on this layout.
std::optional<QByteArray> seal(const QByteArray& key, const QByteArray& plain)
{
    // Each call needs a new nonce, because repeating one under the same key breaks GCM's
    // protection.
    const auto nonce = randomBytes(NonceSize);
    const CipherContext ctx = newContext();
    if (!nonce || !ctx)
        return std::nullopt;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce->constData());
    // GCM adds no padding, so the ciphertext is as long as the plain text and the tag fits right
    // behind it.
    QByteArray cipher(plain.size() + TagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    int len = 0;
    int tail = 0;
    // The update with a null output feeds the mark in as authenticated but unencrypted data, and
    // must come before the password. The next update overwrites len, so out + len is the end of
    // the ciphertext. The tag can be fetched only after the final call.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, iv) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(Magic.constData()),
                          int(Magic.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out, &len,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + len, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, out + plain.size()) != 1)
        return std::nullopt;
    return Magic + *nonce + cipher;
}

std::optional<QByteArray> unseal(const QByteArray& key, const QByteArray& sealed)
{
    const qsizetype headerSize = Magic.size() + NonceSize;
    // At least 4 + 12 + 16 = 32 bytes are required; with fewer, the ciphertext length below would
    // turn negative and mid() would run to the end of the data.
    if (sealed.size() < headerSize + TagSize || !sealed.startsWith(Magic))
        return std::nullopt;
    const CipherContext ctx = newContext();
    if (!ctx)
        return std::nullopt;
    const QByteArray nonce = sealed.mid(Magic.size(), NonceSize);
    // For 40 sealed bytes the header takes 16, the ciphertext the next 8 and the tag the last 16.
    const QByteArray cipher = sealed.mid(headerSize, sealed.size() - headerSize - TagSize);
    QByteArray tag = sealed.right(TagSize);
    QByteArray plain(cipher.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    int len = 0;
    int tail = 0;
    // The mark must be fed in just as it was at sealing, and the tag set before the final call,
    // which compares it. The decrypted bytes are returned only after that comparison succeeds.
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(Magic.constData()),
                          int(Magic.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out, &len,
                          reinterpret_cast<const unsigned char*>(cipher.constData()),
                          int(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + len, &tail) != 1)
        return std::nullopt;
    return plain;
}

} // namespace

QString PasswordKeyFileName()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + u"/plemo/password.key"_s;
}

// An empty password stays empty without touching the key file. An empty result for any other
// password means that no key could be had or sealing failed.
QString ProtectPassword(const QString& password)
{
    if (password.isEmpty())
        return {};
    auto key = readKey();
    if (!key)
        key = createKey();
    if (!key)
        return {};
    const auto sealed = seal(*key, password.toUtf8());
    return sealed ? QString::fromLatin1(sealed->toBase64()) : QString();
}

// When readKey has just replaced the key, text sealed under the old one fails the tag check and
// gives nullopt.
std::optional<QString> UnprotectPassword(const QString& stored)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The mark is checked before the key is read, so unsealed text does not touch the key file.
    if (!decoded || !decoded.decoded.startsWith(Magic))
        return std::nullopt;
    const auto key = readKey();
    if (!key)
        return std::nullopt;
    const auto plain = unseal(*key, decoded.decoded);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

// Three outcomes: empty text is an empty password, readable text gives the password, and nullopt
// tells the caller to keep the stored text.
std::optional<QString> ReadStoredPassword(const QString& stored)
{
    if (stored.isEmpty())
        return QString();
    if (const auto password = UnprotectPassword(stored))
        return *password;
    // This decoding skips characters outside the Base64 alphabet, unlike the strict one in
    // UnprotectPassword.
    const QByteArray bytes = QByteArray::fromBase64(stored.toLatin1());
    // Sealed under another key or altered: unreadable, and not to be passed on as a password.
    if (bytes.startsWith(Magic) && bytes.size() >= Magic.size() + NonceSize + TagSize)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

bool TakePasswordKeyReplaced()
{
    // Reading the flag also clears it, so a second call gives false until the key is replaced
    // again.
    return std::exchange(keyReplaced(), false);
}
