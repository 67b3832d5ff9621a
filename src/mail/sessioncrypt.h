#pragma once

#include <QByteArray>

#include <optional>

// Encryption of a package for the customs web service: the package under a fresh AES-256-CBC
// session key, the session key under the service's RSA public key (PKCS #1 v1.5).

// The service's RSA public key as the service publishes it: big-endian numbers.
struct TRsaPublicKey
{
    QByteArray modulus;
    QByteArray exponent;
};

// Reads an RSAKeyValue document (Modulus and Exponent in base64, both required and not
// empty). No DTD is processed.
std::optional<TRsaPublicKey> ReadRsaKeyValue(const QByteArray& xml);

// The key as a public-key blob (little-endian): type 0x06, version 0x02, two zero bytes, the
// key-exchange algorithm 0x0000A400, "RSA1", the modulus length in bits, the public exponent
// and the modulus bytes in reverse order. Empty when the key does not fit the layout.
QByteArray BuildPublicKeyBlob(const TRsaPublicKey& key);

// Wraps a session key with RSA PKCS #1 v1.5 for the key held in a public-key blob. The result
// is most significant byte first, as long as the modulus. Empty on failure.
QByteArray WrapSessionKey(const QByteArray& publicKeyBlob, const QByteArray& sessionKey);

// AES-256-CBC with PKCS #5 padding. Empty on failure (key not 32 bytes, IV not 16).
QByteArray EncryptAes256Cbc(const QByteArray& key, const QByteArray& iv, const QByteArray& data);

// What goes to the service for one package.
struct TEncryptedPackage
{
    QByteArray content;    // the package under the session key
    QByteArray sessionKey; // the session key under the service's public key
};

// Encrypts a package under a fresh random session key, which is wiped before returning.
std::optional<TEncryptedPackage> EncryptForService(const TRsaPublicKey& key, const QByteArray& iv,
                                                   const QByteArray& data);
