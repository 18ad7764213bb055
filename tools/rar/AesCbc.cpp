#include "AesCbc.h"

#include <openssl/evp.h>

#include <climits>
#include <stdexcept>

namespace qolt {

AesCbc::AesCbc() : Ctx(EVP_CIPHER_CTX_new()) {
    if (!Ctx) throw std::bad_alloc();
}

AesCbc::~AesCbc() {
    EVP_CIPHER_CTX_free(Ctx);
}

void AesCbc::StartEncrypt(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 16>& iv) {
    if (EVP_EncryptInit_ex(Ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1)
        throw std::runtime_error("AES init failed");
    EVP_CIPHER_CTX_set_padding(Ctx, 0);
}

void AesCbc::StartDecrypt(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 16>& iv) {
    if (EVP_DecryptInit_ex(Ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1)
        throw std::runtime_error("AES init failed");
    EVP_CIPHER_CTX_set_padding(Ctx, 0);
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
