#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

struct bignum_st;

// The encryption of secrets between the launcher and the Secret Service for one session, as the
// service's "dh-ietf1024-sha256-aes128-cbc-pkcs7" algorithm has it: the two sides agree on a key
// by Diffie-Hellman in the 1024-bit group of RFC 2409, the AES-128 key is HKDF-SHA256 of the
// shared value (no salt, no info), and each secret travels AES-128-CBC encrypted with PKCS#7
// padding under a fresh random IV. The secret never crosses the bus in the clear.
class SecretTransport
{
public:
    static QString algorithm();

    // Makes this side's key pair. Fails with a GeneralException when libcrypto is missing.
    SecretTransport();
    ~SecretTransport();

    // This side's public value, big-endian, for the service's OpenSession.
    QByteArray publicKey() const { return _publicKey; }
    // Derives the key from the service's public value; fails on a value outside the group.
    void agree(const QByteArray &servicePublicKey);

    struct Sealed
    {
        QByteArray parameters; // the IV
        QByteArray value;
    };
    Sealed seal(const QByteArray &plain) const;
    // Fails when the value does not decrypt under the agreed key.
    QByteArray open(const Sealed &sealed) const;

private:
    QByteArray _cipher(bool encrypt, const QByteArray &iv, const QByteArray &input) const;

    std::unique_ptr<bignum_st, void (*)(bignum_st *)> _prime;
    std::unique_ptr<bignum_st, void (*)(bignum_st *)> _privateKey;
    QByteArray _publicKey;
    QByteArray _key;
};
