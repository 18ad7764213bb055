#include "Sha256Mac.h"

// SHA256_Init and its kin are deprecated in OpenSSL 3 in favour of EVP, but
// they are kept, and they are the cheap way to reuse a precomputed HMAC state.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cstring>
#include <stdexcept>

namespace qolt {

// The low-level SHA-256 calls: EVP's HMAC copies its digest contexts through
// the provider layer on every call, which made the key derivation's 32,800
// rounds take about 20 ms on a core, all of it before any data is looked at.
struct RepeatedHmacSha256::State {
    SHA256_CTX Inner{};
    SHA256_CTX Outer{};
};

RepeatedHmacSha256::RepeatedHmacSha256(std::string_view key) : Own(new State) {
    uint8_t block[SHA256_CBLOCK] = {};
    if (key.size() > sizeof block) {
        SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), block);
    } else {
        std::memcpy(block, key.data(), key.size());
    }
    uint8_t pad[SHA256_CBLOCK];
    bool ok = true;
    for (size_t i = 0; i < sizeof pad; ++i) pad[i] = block[i] ^ 0x36;
    ok = ok && SHA256_Init(&Own->Inner) == 1 && SHA256_Update(&Own->Inner, pad, sizeof pad) == 1;
    for (size_t i = 0; i < sizeof pad; ++i) pad[i] = block[i] ^ 0x5c;
    ok = ok && SHA256_Init(&Own->Outer) == 1 && SHA256_Update(&Own->Outer, pad, sizeof pad) == 1;
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(pad, sizeof pad);
    if (!ok) {
        OPENSSL_cleanse(Own, sizeof *Own);
        delete Own;
        throw std::runtime_error("HMAC-SHA256 unavailable");
    }
}

RepeatedHmacSha256::~RepeatedHmacSha256() {
    OPENSSL_cleanse(Own, sizeof *Own);
    delete Own;
    Own = nullptr;
}

void RepeatedHmacSha256::Compute(const uint8_t* data, size_t size, Sha256Digest& out) {
    SHA256_CTX ctx = Own->Inner;
    uint8_t inner[SHA256_DIGEST_LENGTH];
    const bool ok = SHA256_Update(&ctx, data, size) == 1 && SHA256_Final(inner, &ctx) == 1 &&
                    (ctx = Own->Outer, SHA256_Update(&ctx, inner, sizeof inner) == 1) &&
                    SHA256_Final(out.data(), &ctx) == 1;
    OPENSSL_cleanse(inner, sizeof inner);
    OPENSSL_cleanse(&ctx, sizeof ctx);
    if (!ok) throw std::runtime_error("HMAC-SHA256 failed");
}

Sha256Digest HmacSha256(const Sha256Digest& key, const uint8_t* data, size_t size) {
    Sha256Digest out{};
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data, size, out.data(), &len))
        throw std::runtime_error("HMAC failed");
    return out;
}

Sha256Digest Sha256(const uint8_t* data, size_t size) {
    Sha256Digest out{};
    SHA256(data, size, out.data());
    return out;
}

}  // namespace qolt
