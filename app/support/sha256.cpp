#include "support/sha256.h"

#include "support/crypto_api.h"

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
