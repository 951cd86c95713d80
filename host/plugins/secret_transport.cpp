/*
 * Does the key agreement and the encryption with libcrypto functions reached through crypto(). The
 * constructor makes the private and public values, agree combines the private one with the
 * service's public value into _key, and seal and open both run _cipher with that key. Agreement
 * must come first, as _cipher refuses to work without a key. The libcrypto objects are held by
 * smart pointers with the matching free function, so a failure thrown halfway still releases them.
 */
#include "plugins/secret_transport.h"

#include "support/crypto_api.h"
#include "support/errors.h"

namespace {

// 1024 bits / 8 = 128 bytes, the width the shared value is padded to before it is hashed.
constexpr int primeBytes = 128;
constexpr int keyBytes = 16;
constexpr int ivBytes = 16;
constexpr int sha256Bytes = 32;

using Number = std::unique_ptr<BIGNUM, void (*)(BIGNUM *)>;
using NumberContext = std::unique_ptr<BN_CTX, void (*)(BN_CTX *)>;

Number newNumber()
{
    return Number(crypto().bn_new(), crypto().bn_free);
}

NumberContext newContext()
{
    return NumberContext(crypto().bn_ctx_new(), crypto().bn_ctx_free);
}

[[noreturn]] void fail(const QString &what)
{
    throw GeneralException(
        QStringLiteral("The keychain's transport encryption failed: %1").arg(what));
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!crypto().hmac(crypto().sha256(), key.constData(), int(key.size()),
                       reinterpret_cast<const unsigned char *>(data.constData()),
                       size_t(data.size()), digest, &length))
        fail(QStringLiteral("HMAC"));
    // The buffer has room for the largest digest; only the length reported is kept, 32 bytes for
    // SHA-256.
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

// HKDF-SHA256 without salt or info: one block is enough for an AES-128 key.
QByteArray derivedKey(const QByteArray &sharedValue)
{
    // Extract, then expand: the first HMAC condenses the shared value into a key for the second,
    // which runs over the block counter 1. Of the 32 bytes that gives, the first 16 become the AES
    // key.
    const QByteArray pseudoRandomKey = hmacSha256(QByteArray(sha256Bytes, '\0'), sharedValue);
    return hmacSha256(pseudoRandomKey, QByteArray(1, '\x01')).left(keyBytes);
}

// Writes the number big-endian, padded with zeros on the left: 5 at width 4 becomes 00 00 00 05.
// The width must be large enough for the number.
QByteArray bytes(const BIGNUM *number, int width)
{
    QByteArray result(width, '\0');
    crypto().bn_bn2binpad(number, reinterpret_cast<unsigned char *>(result.data()), width);
    return result;
}

} // namespace

QString SecretTransport::algorithm()
{
    return QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");
}

SecretTransport::SecretTransport() : _prime(newNumber()), _privateKey(newNumber())
{
    crypto().bn_get_rfc2409_prime_1024(_prime.get());
    const Number generator = newNumber();
    const Number publicValue = newNumber();
    const NumberContext context = newContext();
    crypto().bn_set_word(generator.get(), 2);
    if (!crypto().bn_priv_rand_range(_privateKey.get(), _prime.get()) ||
        !crypto().bn_mod_exp(publicValue.get(), generator.get(), _privateKey.get(), _prime.get(),
                             context.get()))
        fail(QStringLiteral("key pair"));
    // Adding 7 rounds up to whole bytes: 1017 bits give 1024 / 8 = 128 bytes, 1016 bits give 127.
    // The public value is thus sent without leading zeros.
    _publicKey = bytes(publicValue.get(), (crypto().bn_num_bits(publicValue.get()) + 7) / 8);
}

SecretTransport::~SecretTransport() = default;

void SecretTransport::agree(const QByteArray &servicePublicKey)
{
    // An empty array is read as the number 0, which the range check below turns away.
    const Number peer(
        crypto().bn_bin2bn(reinterpret_cast<const unsigned char *>(servicePublicKey.constData()),
                           int(servicePublicKey.size()), nullptr),
        crypto().bn_free);
    // Only 1 < value < p - 1 is a member of the group that is not a trivial one.
    const Number one = newNumber();
    const Number highest(crypto().bn_dup(_prime.get()), crypto().bn_free);
    if (!peer || !highest)
        fail(QStringLiteral("the service's public value"));
    crypto().bn_set_word(one.get(), 1);
    crypto().bn_sub_word(highest.get(), 1);
    // With a peer value of 1 the shared value would be 1 whatever the private key is, and with p -
    // 1 it could only be 1 or p - 1.
    if (crypto().bn_cmp(peer.get(), one.get()) <= 0 ||
        crypto().bn_cmp(peer.get(), highest.get()) >= 0)
        fail(QStringLiteral("the service's public value is outside the group"));

    const Number shared = newNumber();
    const NumberContext context = newContext();
    if (!crypto().bn_mod_exp(shared.get(), peer.get(), _privateKey.get(), _prime.get(),
                             context.get()))
        fail(QStringLiteral("key agreement"));
    // The fixed width matters: a shared value that happens to start with a zero byte would
    // otherwise be hashed as 127 bytes, and the key would differ from the service's.
    _key = derivedKey(bytes(shared.get(), primeBytes));
}

SecretTransport::Sealed SecretTransport::seal(const QByteArray &plain) const
{
    // A new IV for each call makes the same secret encrypt to a different value each time.
    QByteArray iv(ivBytes, '\0');
    if (crypto().rand_bytes(reinterpret_cast<unsigned char *>(iv.data()), ivBytes) != 1)
        fail(QStringLiteral("random IV"));
    return {iv, _cipher(true, iv, plain)};
}

QByteArray SecretTransport::open(const Sealed &sealed) const
{
    // The cipher reads 16 bytes from the IV's pointer without knowing the array's size, so a
    // shorter one would be read past its end.
    if (sealed.parameters.size() != ivBytes)
        fail(QStringLiteral("the IV is not 16 bytes"));
    return _cipher(false, sealed.parameters, sealed.value);
}

QByteArray SecretTransport::_cipher(bool encrypt, const QByteArray &iv,
                                    const QByteArray &input) const
{
    if (_key.size() != keyBytes)
        fail(QStringLiteral("no key agreed"));
    const std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX *)> context(
        crypto().cipher_ctx_new(), crypto().cipher_ctx_free);
    // Padding adds 1 to 16 bytes, so one extra block is enough: 20 bytes encrypt to 32 in a buffer
    // of 36, and 16 bytes to 32 in a buffer of 32.
    QByteArray output(input.size() + ivBytes, '\0');
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    int written = 0;
    int last = 0;
    // The steps run in this order and stop at the first failure. The final one writes behind what
    // the update wrote, and when decrypting it also checks the padding.
    if (!context ||
        !crypto().cipher_init_ex(context.get(), crypto().aes_128_cbc(), nullptr,
                                 reinterpret_cast<const unsigned char *>(_key.constData()),
                                 reinterpret_cast<const unsigned char *>(iv.constData()),
                                 encrypt ? 1 : 0) ||
        !crypto().cipher_update(context.get(), out, &written,
                                reinterpret_cast<const unsigned char *>(input.constData()),
                                int(input.size())) ||
        !crypto().cipher_final_ex(context.get(), out + written, &last))
        fail(encrypt ? QStringLiteral("encryption") : QStringLiteral("decryption"));
    // For 20 bytes encrypted, the update writes 16 and the final step 16, so 32 remain.
    output.truncate(written + last);
    return output;
}
