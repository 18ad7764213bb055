#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace qolt {

// AES-256-CBC without padding over whole 16-byte blocks; the chain carries
// on from one Update to the next.
class AesCbc {
  public:
    AesCbc();
    ~AesCbc();
    AesCbc(const AesCbc&) = delete;
    AesCbc& operator=(const AesCbc&) = delete;

    void StartEncrypt(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 16>& iv);
    void StartDecrypt(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 16>& iv);
    // size must be a multiple of 16; in and out may be the same buffer.
    void Update(const uint8_t* in, uint8_t* out, size_t size);

  private:
    void Start(bool encrypt, const std::array<uint8_t, 32>& key, const std::array<uint8_t, 16>& iv);

    EVP_CIPHER_CTX* Ctx;
    // A restart under the same key sets only the IV: no key schedule, no cipher lookup.
    bool Keyed = false;
    bool Encrypting = false;
    std::array<uint8_t, 32> Key{};
};

}  // namespace qolt
