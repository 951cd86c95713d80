#pragma once

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

// The libcrypto functions the launcher uses (the installer's digest, the keychain's transport
// encryption), loaded with libcrypto on first use: the first window needs none of them, and
// libcrypto is one of the largest libraries the program uses.
struct CryptoApi
{
    decltype(&EVP_MD_CTX_new) md_ctx_new;
    decltype(&EVP_MD_CTX_free) md_ctx_free;
    decltype(&EVP_sha256) sha256;
    decltype(&EVP_DigestInit_ex) digest_init_ex;
    decltype(&EVP_DigestUpdate) digest_update;
    decltype(&EVP_DigestFinal_ex) digest_final_ex;
    decltype(&HMAC) hmac;
    decltype(&RAND_bytes) rand_bytes;
    decltype(&BN_new) bn_new;
    decltype(&BN_free) bn_free;
    decltype(&BN_dup) bn_dup;
    decltype(&BN_CTX_new) bn_ctx_new;
    decltype(&BN_CTX_free) bn_ctx_free;
    decltype(&BN_bin2bn) bn_bin2bn;
    decltype(&BN_bn2binpad) bn_bn2binpad;
    decltype(&BN_num_bits) bn_num_bits;
    decltype(&BN_cmp) bn_cmp;
    decltype(&BN_set_word) bn_set_word;
    decltype(&BN_sub_word) bn_sub_word;
    decltype(&BN_mod_exp) bn_mod_exp;
    decltype(&BN_priv_rand_range) bn_priv_rand_range;
    decltype(&BN_get_rfc2409_prime_1024) bn_get_rfc2409_prime_1024;
    decltype(&EVP_CIPHER_CTX_new) cipher_ctx_new;
    decltype(&EVP_CIPHER_CTX_free) cipher_ctx_free;
    decltype(&EVP_aes_128_cbc) aes_128_cbc;
    decltype(&EVP_CipherInit_ex) cipher_init_ex;
    decltype(&EVP_CipherUpdate) cipher_update;
    decltype(&EVP_CipherFinal_ex) cipher_final_ex;
};

// The table, loading libcrypto on the first call; fails with a GeneralException when libcrypto
// cannot be loaded.
const CryptoApi &crypto();
