/*
 * Keeps one OpenSSL digest context, which the object owns and frees, and takes it from
 * construction through repeated update() calls to a single finalHex() at the end.
 */
#include "support/sha256.h"

#include <openssl/evp.h>

Sha256::Sha256() : _context(EVP_MD_CTX_new(), EVP_MD_CTX_free)
{
    EVP_DigestInit_ex(_context.get(), EVP_sha256(), nullptr);
}

Sha256::~Sha256() = default;

void Sha256::update(const char *data, qsizetype size)
{
    EVP_DigestUpdate(_context.get(), data, size_t(size));
}

QByteArray Sha256::finalHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(_context.get(), digest, &length);
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}
