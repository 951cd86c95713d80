#include "support/sha256.h"

#include "support/runtime_library.h"

#include <openssl/evp.h>

namespace {

// OpenSSL's digest functions, loaded with libcrypto on the first digest: the first window needs
// no digest, and libcrypto is one of the largest libraries the program uses.
struct CryptoApi
{
    decltype(&EVP_MD_CTX_new) md_ctx_new;
    decltype(&EVP_MD_CTX_free) md_ctx_free;
    decltype(&EVP_sha256) sha256;
    decltype(&EVP_DigestInit_ex) digest_init_ex;
    decltype(&EVP_DigestUpdate) digest_update;
    decltype(&EVP_DigestFinal_ex) digest_final_ex;
};

CryptoApi load()
{
    RuntimeLibrary library(QStringLiteral(ORVANE_CRYPTO_LIBRARY));
    return {
        library.function<decltype(&EVP_MD_CTX_new)>("EVP_MD_CTX_new"),
        library.function<decltype(&EVP_MD_CTX_free)>("EVP_MD_CTX_free"),
        library.function<decltype(&EVP_sha256)>("EVP_sha256"),
        library.function<decltype(&EVP_DigestInit_ex)>("EVP_DigestInit_ex"),
        library.function<decltype(&EVP_DigestUpdate)>("EVP_DigestUpdate"),
        library.function<decltype(&EVP_DigestFinal_ex)>("EVP_DigestFinal_ex"),
    };
}

const CryptoApi &crypto()
{
    static const CryptoApi api = load();
    return api;
}

} // namespace

Sha256::Sha256() : _context(crypto().md_ctx_new(), crypto().md_ctx_free)
{
    crypto().digest_init_ex(_context.get(), crypto().sha256(), nullptr);
}

Sha256::~Sha256() = default;

void Sha256::update(const char *data, qsizetype size)
{
    crypto().digest_update(_context.get(), data, size_t(size));
}

QByteArray Sha256::finalHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    crypto().digest_final_ex(_context.get(), digest, &length);
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

QByteArray Sha256::hex(const QByteArray &data)
{
    Sha256 hasher;
    hasher.update(data);
    return hasher.finalHex();
}
