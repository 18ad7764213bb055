#include "Sha256Mac.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace qolt {

struct RepeatedHmacSha256::State {
    EVP_MAC* Mac = nullptr;
    EVP_MAC_CTX* Ctx = nullptr;
};

RepeatedHmacSha256::RepeatedHmacSha256(std::string_view key) : Own(new State) {
    Own->Mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    Own->Ctx = Own->Mac ? EVP_MAC_CTX_new(Own->Mac) : nullptr;
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    if (!Own->Ctx || !EVP_MAC_init(Own->Ctx, reinterpret_cast<const unsigned char*>(key.data()),
                                   key.size(), params)) {
        EVP_MAC_CTX_free(Own->Ctx);
        EVP_MAC_free(Own->Mac);
        delete Own;
        throw std::runtime_error("HMAC-SHA256 unavailable");
    }
}

RepeatedHmacSha256::~RepeatedHmacSha256() {
    EVP_MAC_CTX_free(Own->Ctx);
    EVP_MAC_free(Own->Mac);
    delete Own;
    Own = nullptr;
}

void RepeatedHmacSha256::Compute(const uint8_t* data, size_t size, Sha256Digest& out) {
    size_t length = 0;
    // A null key re-initialises with the key's precomputed pads.
    if (!EVP_MAC_init(Own->Ctx, nullptr, 0, nullptr) || !EVP_MAC_update(Own->Ctx, data, size) ||
        !EVP_MAC_final(Own->Ctx, out.data(), &length, out.size()) || length != out.size())
        throw std::runtime_error("HMAC-SHA256 failed");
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
