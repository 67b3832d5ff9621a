/*
 * Encrypts data for a receiver whose RSA key arrives as XML. ReadRsaKeyValue decodes the key, and
 * EncryptForService turns it into a blob, draws a random session key, encrypts the data with it
 * and wraps it for the receiver. Byte order is the thing to watch: the XML numbers are big-endian,
 * the blob is little-endian, and keyFromBlob reverses the modulus again for OpenSSL. Failures show
 * as an empty array or nullopt without a reason, and no state is kept between calls.
 */
#include "sessioncrypt.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <pugixml.hpp>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

constexpr int SessionKeyBytes = 32;
constexpr int IvBytes = 16;
// Type, version and two zero bytes (4), algorithm (4), "RSA1" (4), bit length (4) and exponent (4)
// make 20; the modulus starts right after.
constexpr int BlobHeaderBytes = 20;

// Frees an OpenSSL object with its own free function.
template <auto Free> struct Freer
{
    // The free function is part of the type, so the deleter stores nothing; unique_ptr does not
    // call it for a null pointer.
    template <typename T> void operator()(T* p) const { Free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Freer<EVP_CIPHER_CTX_free>>;
using Bn = std::unique_ptr<BIGNUM, Freer<BN_free>>;
using ParamBld = std::unique_ptr<OSSL_PARAM_BLD, Freer<OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Freer<OSSL_PARAM_free>>;

// Base64 text of an element; whitespace between the characters is allowed.
std::optional<QByteArray> base64Child(const pugi::xml_node& parent, const char* name)
{
    // pugixml returns a null node for a missing child and "" as its text, so a missing and an
    // empty element both end in nullopt.
    QByteArray text(parent.child(name).text().get());
    // simplified() reduces each run of whitespace to one space and replace() removes those; the
    // strict decoder below would reject them.
    text = text.simplified().replace(' ', QByteArray());
    if (text.isEmpty())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

// Lowest byte first: 0x0000A400 is appended as 00 A4 00 00.
void putLe32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

quint32 getLe32(const QByteArray& in, int offset)
{
    quint32 value = 0;
    // Starts at the highest byte, offset + 3, which the caller must know to exist. The quint8 cast
    // keeps bytes from 0x80 up from being sign-extended into the upper bits.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(in.at(offset + i));
    return value;
}

// The RSA key described by a public-key blob.
Pkey keyFromBlob(const QByteArray& blob)
{
    // The size test comes first because the reads after it rely on a full header; "<=" also
    // demands at least one modulus byte.
    if (blob.size() <= BlobHeaderBytes || blob.at(0) != 0x06 || blob.at(1) != 0x02 ||
        blob.mid(8, 4) != "RSA1")
        return {};
    const quint32 bits = getLe32(blob, 12);
    // The stated length must match the bytes present: 2048 bits need 256 modulus bytes, so a blob
    // of 276.
    if (bits % 8 != 0 || qsizetype(bits / 8) != blob.size() - BlobHeaderBytes)
        return {};
    QByteArray modulus = blob.mid(BlobHeaderBytes);
    // BN_bin2bn reads the most significant byte first, the reverse of the blob's order.
    std::reverse(modulus.begin(), modulus.end());
    const quint32 exponentValue = getLe32(blob, 16);

    Bn n(BN_bin2bn(reinterpret_cast<const unsigned char*>(modulus.constData()), int(modulus.size()),
                   nullptr));
    Bn e(BN_new());
    if (!n || !e || !BN_set_word(e.get(), exponentValue))
        return {};
    // The builder only refers to n and e until OSSL_PARAM_BLD_to_param runs, so both must stay
    // alive up to there.
    ParamBld bld(OSSL_PARAM_BLD_new());
    if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        return {};
    Params params(OSSL_PARAM_BLD_to_param(bld.get()));
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
        return {};
    // Takes ownership of the key that EVP_PKEY_fromdata allocated; the caller's Pkey frees it.
    return Pkey(key);
}

} // namespace

std::optional<TRsaPublicKey> ReadRsaKeyValue(const QByteArray& xml)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default))
        return std::nullopt;
    // A different root gives a null node, and base64Child then fails for both children, so no
    // separate test is needed.
    const pugi::xml_node root = doc.child("RSAKeyValue");
    const auto modulus = base64Child(root, "Modulus");
    const auto exponent = base64Child(root, "Exponent");
    if (!modulus || !exponent)
        return std::nullopt;
    return TRsaPublicKey{*modulus, *exponent};
}

QByteArray BuildPublicKeyBlob(const TRsaPublicKey& key)
{
    // The exponent field is a little-endian 32-bit number; the published exponent is
    // big-endian, so it is read as a number and written back, not copied byte for byte.
    QByteArray exponent = key.exponent;
    // Leading zeros add nothing to the value, so 00 00 01 00 01 shrinks to three bytes and fits.
    // An exponent of zeros alone ends up empty and is refused.
    while (exponent.startsWith('\0'))
        exponent.remove(0, 1);
    if (key.modulus.isEmpty() || exponent.isEmpty() || exponent.size() > 4)
        return {};
    // 01 00 01 becomes 65537, which putLe32 later writes as 01 00 01 00.
    quint32 exponentValue = 0;
    for (char byte : exponent)
        exponentValue = (exponentValue << 8) | quint8(byte);

    QByteArray blob;
    blob.reserve(BlobHeaderBytes + key.modulus.size());
    blob.append(char(0x06)).append(char(0x02)).append(2, '\0');
    putLe32(blob, 0x0000A400);
    blob.append("RSA1", 4);
    // Taken from the byte count, so it agrees with the size check in keyFromBlob.
    putLe32(blob, quint32(key.modulus.size()) * 8);
    putLe32(blob, exponentValue);
    QByteArray modulus = key.modulus;
    std::reverse(modulus.begin(), modulus.end());
    blob.append(modulus);
    return blob;
}

QByteArray WrapSessionKey(const QByteArray& publicKeyBlob, const QByteArray& sessionKey)
{
    Pkey key = keyFromBlob(publicKeyBlob);
    if (!key || sessionKey.isEmpty())
        return {};
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    size_t size = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(sessionKey.constData());
    // With a null output EVP_PKEY_encrypt only reports the size needed. This padding takes at
    // least 11 bytes, so a 256-byte modulus can wrap up to 245 bytes; longer input fails.
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &size, in, size_t(sessionKey.size())) <= 0)
        return {};
    // OpenSSL writes the number most significant byte first already.
    QByteArray out(qsizetype(size), '\0');
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &size, in,
                         size_t(sessionKey.size())) <= 0)
        return {};
    // The second call sets size to the bytes really written.
    out.truncate(qsizetype(size));
    return out;
}

QByteArray EncryptAes256Cbc(const QByteArray& key, const QByteArray& iv, const QByteArray& data)
{
    // OpenSSL takes and returns lengths as int; the margin keeps data plus padding within that
    // range.
    if (key.size() != SessionKeyBytes || iv.size() != IvBytes ||
        data.size() > std::numeric_limits<int>::max() - 2 * IvBytes)
        return {};
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                                   reinterpret_cast<const unsigned char*>(key.constData()),
                                   reinterpret_cast<const unsigned char*>(iv.constData())) != 1)
        return {};
    // Padding adds 1 to 16 bytes: 30 bytes become 32, and 32 become 48. Even empty data yields 16
    // bytes, so an empty result can only mean failure.
    QByteArray out(data.size() + IvBytes, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int last = 0;
    if (EVP_EncryptUpdate(ctx.get(), dst, &written,
                          reinterpret_cast<const unsigned char*>(data.constData()),
                          int(data.size())) != 1)
        return {};
    // Writes the padded last block directly behind what EVP_EncryptUpdate produced.
    if (EVP_EncryptFinal_ex(ctx.get(), dst + written, &last) != 1)
        return {};
    out.truncate(written + last);
    return out;
}

std::optional<TEncryptedPackage> EncryptForService(const TRsaPublicKey& key, const QByteArray& iv,
                                                   const QByteArray& data)
{
    // Built first, so a key that does not fit is refused before a session key exists. The result
    // does not carry the IV, which the caller supplied.
    const QByteArray blob = BuildPublicKeyBlob(key);
    if (blob.isEmpty())
        return std::nullopt;
    QByteArray sessionKey(SessionKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(sessionKey.data()), SessionKeyBytes) != 1)
        return std::nullopt;
    TEncryptedPackage result{EncryptAes256Cbc(sessionKey, iv, data),
                             WrapSessionKey(blob, sessionKey)};
    // OPENSSL_cleanse is not optimised away as a plain fill could be. It runs before the check
    // below, so the key is wiped on both ways out.
    OPENSSL_cleanse(sessionKey.data(), size_t(sessionKey.size()));
    if (result.content.isEmpty() || result.sessionKey.isEmpty())
        return std::nullopt;
    return result;
}
