#pragma once

#include <cstddef>
#include <cstdint>

namespace qolt {

// Where salts and IVs come from. The archiver uses the system's secure
// source; a fixed sequence exists only to reproduce known archives.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Throws when the source cannot deliver.
    virtual void Fill(uint8_t* out, size_t size) = 0;
};

// getrandom(2): the kernel's CSPRNG.
class SystemRandom : public RandomSource {
  public:
    void Fill(uint8_t* out, size_t size) override;
};

// Bytes 00 01 02 ... in order, wrapping at 256.
class CountingRandom : public RandomSource {
  public:
    void Fill(uint8_t* out, size_t size) override;

  private:
    uint8_t Next = 0;
};

}  // namespace qolt
