#pragma once

#include <QByteArray>
#include <memory>

struct evp_md_ctx_st;

// An incremental SHA-256 digest on OpenSSL's EVP interface.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void update(const char *data, qsizetype size);
    void update(const QByteArray &data) { update(data.constData(), data.size()); }
    // The digest as lower-case hexadecimal; the hasher is spent afterwards.
    QByteArray finalHex();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st *)> _context;
};
