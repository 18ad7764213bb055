#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qolt {

// BLAKE2sp-256, the 8-way parallel tree of BLAKE2s that RAR 5.0 uses for
// its optional file hash. OpenSSL has BLAKE2s but not this tree mode.
class Blake2sp {
  public:
    Blake2sp();
    void Update(const uint8_t* data, size_t size);
    std::array<uint8_t, 32> Final();

  private:
    struct Blake2s {
        uint32_t H[8];
        uint32_t T[2] = {0, 0};
        uint8_t Buf[64];
        size_t BufLen = 0;
        bool LastNode = false;

        void Init(uint32_t nodeOffset, uint32_t nodeDepth, bool lastNode);
        void Update(const uint8_t* data, size_t size);
        void Final(uint8_t out[32]);
        void Compress(const uint8_t block[64], bool last);
    };

    Blake2s Leaves[8];
    uint8_t Pending[8 * 64];
    size_t PendingLen = 0;
};

}  // namespace qolt
