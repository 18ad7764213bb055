/*
 * Wraps one OpenSSL cipher context for AES-256-CBC in either direction. A Start call sets key, IV
 * and direction and must come before Update, which can then be called repeatedly because the
 * context carries the chain along. The key is remembered so that a restart with the same key and
 * direction replaces just the IV.
 */
#include "AesCbc.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <stdexcept>

namespace qolt {

AesCbc::AesCbc() : Ctx(EVP_CIPHER_CTX_new()) {
    if (!Ctx) throw std::bad_alloc();
}

AesCbc::~AesCbc() {
    EVP_CIPHER_CTX_free(Ctx);
    OPENSSL_cleanse(Key.data(), Key.size());
}

namespace {

// Fetched once: the implicit fetch behind EVP_aes_256_cbc() costs a lookup on every init.
const EVP_CIPHER* Aes256Cbc() {
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return cipher ? cipher : EVP_aes_256_cbc();
}

}  // namespace

void AesCbc::Start(bool encrypt, const std::array<uint8_t, 32>& key,
                   const std::array<uint8_t, 16>& iv) {
    const int enc = encrypt ? 1 : 0;
    // The direction must match as well, since the context's key schedule was built for one
    // direction.
    if (Keyed && Encrypting == encrypt && CRYPTO_memcmp(Key.data(), key.data(), Key.size()) == 0) {
        if (EVP_CipherInit_ex(Ctx, nullptr, nullptr, nullptr, iv.data(), enc) != 1)
            throw std::runtime_error("AES init failed");
        return;
    }
    // Cleared before the full init, so that if it throws, the next Start does not take the short
    // path on a half-set context.
    Keyed = false;
    if (EVP_CipherInit_ex(Ctx, Aes256Cbc(), nullptr, key.data(), iv.data(), enc) != 1)
        throw std::runtime_error("AES init failed");
    // With padding on, OpenSSL would hold back the last block when decrypting, and the written
    // count in Update would not match.
    EVP_CIPHER_CTX_set_padding(Ctx, 0);
    Key = key;
    Encrypting = encrypt;
    Keyed = true;
}

void AesCbc::StartEncrypt(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 16>& iv) {
    Start(true, key, iv);
}

void AesCbc::StartDecrypt(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 16>& iv) {
    Start(false, key, iv);
}

void AesCbc::Update(const uint8_t* in, uint8_t* out, size_t size) {
    if (size % 16 != 0) throw std::invalid_argument("AES input is not whole blocks");
    // EVP takes int lengths; feed large buffers in slices.
    constexpr size_t kSlice = size_t{1} << 30;
    while (size > 0) {
        const size_t n = size < kSlice ? size : kSlice;
        int written = 0;
        if (EVP_CipherUpdate(Ctx, out, &written, in, static_cast<int>(n)) != 1 ||
            static_cast<size_t>(written) != n)
            throw std::runtime_error("AES failed");
        in += n;
        out += n;
        size -= n;
    }
}

}  // namespace qolt
