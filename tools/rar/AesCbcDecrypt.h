#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "AesCbc.h"

namespace qolt {

// AES-256-CBC decryption in place over whole 16-byte blocks; the chain carries
// on from one Update to the next. CBC decryption is parallel across blocks, so
// where the processor has the 512-bit AES instructions (VAES with AVX-512) 16
// blocks go through them at once, twice OpenSSL's pace on one core; elsewhere
// OpenSSL does it. Throws std::invalid_argument for a size that is not whole
// blocks, before anything is decrypted.
class AesCbcDecrypt {
  public:
    AesCbcDecrypt();
    ~AesCbcDecrypt();
    AesCbcDecrypt(const AesCbcDecrypt&) = delete;
    AesCbcDecrypt& operator=(const AesCbcDecrypt&) = delete;

    void Start(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 16>& iv);
    void Update(uint8_t* data, size_t size);

    // Whether this processor takes the 512-bit path.
    static bool UsesVectorAes();

  private:
    const bool Vector;
    AesCbc Fallback;
    bool Keyed = false;
    std::array<uint8_t, 32> Key{};
    alignas(16) uint8_t RoundKeys[15 * 16] = {};  // the decryption schedule, last round first
    alignas(16) uint8_t Chain[16] = {};
};

}  // namespace qolt
