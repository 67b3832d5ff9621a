/*
 * Checks how a package is encrypted for the web service, from the service's published RSA key to
 * the encrypted content. The key is read from XML, turned into a binary blob and used to wrap a
 * random session key, and that session key encrypts the package with AES-256 in CBC mode. The
 * tests hold the private key, so they can unwrap the session key and decrypt the content with
 * OpenSSL rather than with the code under test. The first tests take one step each, and the last
 * one runs EncryptForService as a whole.
 */
#include "mail/sessioncrypt.h"

#include <QString>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <memory>

// The other side of the exchange, done here with OpenSSL directly: what the service does with
// the session key and the content.

namespace {

struct PkeyFree
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// fromHex() skips characters that are not hex digits, so a typing error in a literal gives other
// bytes and no error.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Gives the number in its shortest form, most significant byte first and without leading zeros:
// 65537 becomes 01 00 01. OpenSSL allocates the BIGNUM because bn starts as null, so it has to be
// freed here.
QByteArray bigEndian(const EVP_PKEY* key, const char* name)
{
    BIGNUM* bn = nullptr;
    EXPECT_EQ(EVP_PKEY_get_bn_param(key, name, &bn), 1) << name;
    QByteArray out(BN_num_bytes(bn), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
    BN_free(bn);
    return out;
}

// A service key pair: the private half stays here, the public half as the service publishes it.
struct ServiceKey
{
    // 2048 bits make a modulus of 256 bytes, and the sizes expected further down rest on that.
    Pkey pair{EVP_RSA_gen(2048)};
    TRsaPublicKey published() const
    {
        return {bigEndian(pair.get(), OSSL_PKEY_PARAM_RSA_N),
                bigEndian(pair.get(), OSSL_PKEY_PARAM_RSA_E)};
    }
    // The session key inside a wrapped one; empty when it does not decrypt.
    QByteArray unwrap(const QByteArray& wrapped) const
    {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
            EVP_PKEY_CTX_new(pair.get(), nullptr), &EVP_PKEY_CTX_free);
        // Goes in as the room in the buffer and comes back as the length of the decrypted text, 32
        // for a session key; out is then cut to it.
        size_t size = 512;
        QByteArray out(qsizetype(size), '\0');
        if (EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
            EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
            EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &size,
                             reinterpret_cast<const unsigned char*>(wrapped.constData()),
                             size_t(wrapped.size())) != 1)
            return {};
        out.truncate(qsizetype(size));
        return out;
    }
};

// Needs a key of 32 bytes and an iv of 16, since OpenSSL takes only pointers and reads that many.
// A failure gives a marker text and not an empty array, because an empty result is the right
// answer for an empty package.
QByteArray decryptAes(const QByteArray& key, const QByteArray& iv, const QByteArray& data)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    // EVP_DecryptUpdate may need up to one block more than its input, hence the 16 spare bytes.
    QByteArray out(data.size() + 16, '\0');
    int n = 0;
    int last = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), dst, &n,
                          reinterpret_cast<const unsigned char*>(data.constData()),
                          int(data.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), dst + n, &last) != 1)
        return "<does not decrypt>";
    // Update wrote n bytes and Final added last bytes behind them, once it had checked and removed
    // the padding.
    out.truncate(n + last);
    return out;
}

// 7 and 256 have no common factor, so each full run of 256 bytes holds every value once. The term
// i / 256 shifts the next run: index 0 gives 0 and index 256 gives 1, so swapped or repeated runs
// would show.
QByteArray allByteValues(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 256) & 0xFF);
    return data;
}

// Generated on the first call and then shared by the tests, as making an RSA key is slow.
const ServiceKey& serviceKey()
{
    static const ServiceKey key;
    return key;
}

} // namespace

// A key is accepted only from a well-formed document with the root RSAKeyValue and both numbers
// present and decodable.
TEST(SessionCrypt, ReadsRsaKeyValueAndRefusesIncompleteOnes)
{
    struct Case
    {
        const char* xml;
        bool accepted;
    };
    // AQID is base64 for 01 02 03 and AQAB for 01 00 01. The second case spreads them over lines
    // and spaces, which must not change the result.
    const Case cases[] = {
        {"<RSAKeyValue><Modulus>AQID</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>", true},
        {"<?xml version=\"1.0\"?>\n<RSAKeyValue>\n <Modulus>\n  AQ\n  ID\n </Modulus>\n"
         " <Exponent> AQAB </Exponent>\n</RSAKeyValue>",
         true},
        {"<RSAKeyValue><Modulus>AQID</Modulus><Exponent></Exponent></RSAKeyValue>", false},
        {"<RSAKeyValue><Modulus>AQID</Modulus><Exponent/></RSAKeyValue>", false},
        {"<RSAKeyValue><Modulus></Modulus><Exponent>AQAB</Exponent></RSAKeyValue>", false},
        {"<RSAKeyValue><Exponent>AQAB</Exponent></RSAKeyValue>", false},
        {"<RSAKeyValue><Modulus>AQID</Modulus></RSAKeyValue>", false},
        {"<RSAKeyValue><Modulus>@@@@</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>", false},
        {"<KeyValue><Modulus>AQID</Modulus><Exponent>AQAB</Exponent></KeyValue>", false},
        {"<RSAKeyValue><Modulus>AQID</Modulus><Exponent>AQAB</Exponent>", false},
        // No DTD is processed: the entity stays unexpanded text, which is no base64.
        {"<!DOCTYPE RSAKeyValue [<!ENTITY m \"AQID\">]>"
         "<RSAKeyValue><Modulus>&m;</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>",
         false},
        {"", false},
    };
    for (const Case& c : cases) {
        const auto key = ReadRsaKeyValue(c.xml);
        EXPECT_EQ(key.has_value(), c.accepted) << c.xml;
        // The optional is read only where a key was expected, so a key accepted by mistake is
        // reported once, by the check above.
        if (key && c.accepted) {
            EXPECT_EQ(key->modulus, hex("010203")) << c.xml;
            EXPECT_EQ(key->exponent, hex("010001")) << c.xml;
        }
    }
}

// Checks a short key byte by byte, then a real one by its parts. Twelve fixed bytes are followed
// by the modulus length in bits, the exponent, four bytes each, and the modulus, which starts at
// offset 20. Numbers are stored least significant byte first: 16 bytes are 128 bits, written 80 00
// 00 00.
TEST(SessionCrypt, PublicKeyBlobLayout)
{
    const TRsaPublicKey key{hex("0102030405060708090a0b0c0d0e0f10"), hex("010001")};
    EXPECT_EQ(BuildPublicKeyBlob(key).toHex(' '),
              QByteArray("06 02 00 00 00 a4 00 00 52 53 41 31 80 00 00 00 01 00 01 00 "
                         "10 0f 0e 0d 0c 0b 0a 09 08 07 06 05 04 03 02 01"));

    const TRsaPublicKey published = serviceKey().published();
    const QByteArray blob = BuildPublicKeyBlob(published);
    ASSERT_EQ(blob.size(), 20 + 256);
    EXPECT_EQ(blob.mid(12, 4), hex("00080000")); // 2048 bits
    QByteArray modulus = blob.mid(20);
    // Turning the bytes round again must give back the modulus as published.
    std::reverse(modulus.begin(), modulus.end());
    EXPECT_EQ(modulus, published.modulus);
}

TEST(SessionCrypt, PublicExponentIsALittleEndianNumber)
{
    struct Case
    {
        const char* exponent;
        const char* field; // empty: the key does not fit the layout
    };
    // 010001 reads the same in both directions, so it is 010003, stored as 03 00 01 00, that shows
    // the reversal. Leading zeros do not count: 00010001 fits the four bytes, while 0100000001
    // needs five and gives no blob. Zero is refused too.
    const Case cases[] = {
        {"010001", "01000100"},
        {"03", "03000000"},
        {"00010001", "01000100"},
        {"010003", "03000100"},
        {"0100000001", ""},
        {"", ""},
        {"00", ""},
    };
    for (const Case& c : cases) {
        // A modulus of three bytes is enough, since only the exponent field at offset 16 is looked
        // at.
        const QByteArray blob = BuildPublicKeyBlob({hex("c0ffee"), hex(c.exponent)});
        if (*c.field) {
            EXPECT_EQ(blob.mid(16, 4), hex(c.field)) << c.exponent;
        } else {
            EXPECT_TRUE(blob.isEmpty()) << c.exponent;
        }
    }
    EXPECT_TRUE(BuildPublicKeyBlob({QByteArray(), hex("010001")}).isEmpty());
}

// OpenSSL expects the wrapped key in this byte order, so a successful unwrap proves the order as
// well as the encryption.
TEST(SessionCrypt, WrappedSessionKeyIsMostSignificantByteFirst)
{
    const QByteArray blob = BuildPublicKeyBlob(serviceKey().published());
    const QByteArray sessionKey = allByteValues(32);
    const QByteArray wrapped = WrapSessionKey(blob, sessionKey);
    ASSERT_EQ(wrapped.size(), 256);
    EXPECT_EQ(serviceKey().unwrap(wrapped), sessionKey);

    QByteArray reversed = wrapped;
    std::reverse(reversed.begin(), reversed.end());
    // Compared with the session key and not with an empty array: newer OpenSSL releases may answer
    // bad PKCS #1 padding with random bytes instead of an error.
    EXPECT_NE(serviceKey().unwrap(reversed), sessionKey);
}

TEST(SessionCrypt, WrappingRefusesABrokenBlob)
{
    const QByteArray blob = BuildPublicKeyBlob(serviceKey().published());
    const QByteArray key = allByteValues(32);
    QByteArray badMagic = blob;
    badMagic[8] = 'X';
    QByteArray badType = blob;
    badType[0] = 0x07;
    // In turn: a changed byte in each of two fixed fields, a modulus one byte shorter than the
    // length field says, a header without a modulus, and nothing.
    for (const QByteArray& broken :
         {badMagic, badType, blob.left(blob.size() - 1), blob.left(20), QByteArray()})
        EXPECT_TRUE(WrapSessionKey(broken, key).isEmpty()) << broken.left(24).toHex().constData();
    EXPECT_TRUE(WrapSessionKey(blob, QByteArray()).isEmpty());
}

TEST(SessionCrypt, AesMatchesTheStandardVectorAndPadsEveryLength)
{
    // CBC-AES256 example of NIST SP 800-38A (F.2.5), first block.
    const QByteArray key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const QByteArray iv = hex("000102030405060708090a0b0c0d0e0f");
    // Only the first block is compared. The input fills a whole block, so the padding adds a
    // second one that the example does not contain.
    EXPECT_EQ(EncryptAes256Cbc(key, iv, hex("6bc1bee22e409f96e93d7e117393172a")).left(16),
              hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));

    for (int size : {0, 1, 15, 16, 17, 4099}) {
        const QByteArray data = allByteValues(size);
        const QByteArray encrypted = EncryptAes256Cbc(key, iv, data);
        // Padding adds at least one byte, so a full block grows by another: 15 bytes give 16, 16
        // give 32, and 4099 give 4112.
        EXPECT_EQ(encrypted.size(), (size / 16 + 1) * 16) << size;
        EXPECT_EQ(decryptAes(key, iv, encrypted), data) << size;
    }
    // A 16-byte key would fit AES-128; here it must be refused, not used with a weaker cipher.
    EXPECT_TRUE(EncryptAes256Cbc(key.left(16), iv, "x").isEmpty());
    EXPECT_TRUE(EncryptAes256Cbc(key, iv.left(8), "x").isEmpty());
}

// The key, iv and package are the same in both calls, so contents that differ can come only from
// different session keys.
TEST(SessionCrypt, EachPackageGetsAFreshSessionKey)
{
    const QByteArray iv = hex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
    const QByteArray package = allByteValues(1000);
    const auto first = EncryptForService(serviceKey().published(), iv, package);
    const auto second = EncryptForService(serviceKey().published(), iv, package);
    // Both results are dereferenced below, so the test has to stop here if either is empty.
    ASSERT_TRUE(first && second);
    const QByteArray firstKey = serviceKey().unwrap(first->sessionKey);
    const QByteArray secondKey = serviceKey().unwrap(second->sessionKey);
    ASSERT_EQ(firstKey.size(), 32);
    EXPECT_NE(firstKey, secondKey);
    EXPECT_NE(first->content, second->content);
    EXPECT_EQ(decryptAes(firstKey, iv, first->content), package);
    EXPECT_EQ(decryptAes(secondKey, iv, second->content), package);

    // An exponent that is not there and an iv one byte short must each give no result.
    EXPECT_FALSE(EncryptForService({serviceKey().published().modulus, {}}, iv, package));
    EXPECT_FALSE(EncryptForService(serviceKey().published(), iv.left(15), package));
}
