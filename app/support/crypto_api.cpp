/*
 * Looks up libcrypto functions by name at run time and keeps their addresses in one table for the
 * rest of the process. The first call of crypto() fills the table, and later calls return the same
 * one. A further function has to be added both to CryptoApi and to the list here.
 */
#include "support/crypto_api.h"

#include "support/runtime_library.h"

namespace {

CryptoApi load()
{
    RuntimeLibrary library(QStringLiteral(ORVANE_CRYPTO_LIBRARY));
    // Filled by position, so the order must match the fields of CryptoApi. The compiler notices a
    // swap only where the types differ: BN_set_word and BN_sub_word share one type, so exchanging
    // them would compile and compute wrong numbers.
    return {
        library.function<decltype(&EVP_MD_CTX_new)>("EVP_MD_CTX_new"),
        library.function<decltype(&EVP_MD_CTX_free)>("EVP_MD_CTX_free"),
        library.function<decltype(&EVP_sha256)>("EVP_sha256"),
        library.function<decltype(&EVP_DigestInit_ex)>("EVP_DigestInit_ex"),
        library.function<decltype(&EVP_DigestUpdate)>("EVP_DigestUpdate"),
        library.function<decltype(&EVP_DigestFinal_ex)>("EVP_DigestFinal_ex"),
        library.function<decltype(&HMAC)>("HMAC"),
        library.function<decltype(&RAND_bytes)>("RAND_bytes"),
        library.function<decltype(&BN_new)>("BN_new"),
        library.function<decltype(&BN_free)>("BN_free"),
        library.function<decltype(&BN_dup)>("BN_dup"),
        library.function<decltype(&BN_CTX_new)>("BN_CTX_new"),
        library.function<decltype(&BN_CTX_free)>("BN_CTX_free"),
        library.function<decltype(&BN_bin2bn)>("BN_bin2bn"),
        library.function<decltype(&BN_bn2binpad)>("BN_bn2binpad"),
        library.function<decltype(&BN_num_bits)>("BN_num_bits"),
        library.function<decltype(&BN_cmp)>("BN_cmp"),
        library.function<decltype(&BN_set_word)>("BN_set_word"),
        library.function<decltype(&BN_sub_word)>("BN_sub_word"),
        library.function<decltype(&BN_mod_exp)>("BN_mod_exp"),
        library.function<decltype(&BN_priv_rand_range)>("BN_priv_rand_range"),
        library.function<decltype(&BN_get_rfc2409_prime_1024)>("BN_get_rfc2409_prime_1024"),
        library.function<decltype(&EVP_CIPHER_CTX_new)>("EVP_CIPHER_CTX_new"),
        library.function<decltype(&EVP_CIPHER_CTX_free)>("EVP_CIPHER_CTX_free"),
        library.function<decltype(&EVP_aes_128_cbc)>("EVP_aes_128_cbc"),
        library.function<decltype(&EVP_CipherInit_ex)>("EVP_CipherInit_ex"),
        library.function<decltype(&EVP_CipherUpdate)>("EVP_CipherUpdate"),
        library.function<decltype(&EVP_CipherFinal_ex)>("EVP_CipherFinal_ex"),
    };
}

} // namespace

const CryptoApi &crypto()
{
    // Concurrent first calls wait for one load(). When it throws, api stays unset and the next
    // call loads again.
    static const CryptoApi api = load();
    return api;
}
