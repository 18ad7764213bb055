/*
 * Fills buffers from the system's preferred random generator, or with a counter that carries on
 * between calls.
 */
#include "RandomSource.h"

#include "CngStatus_win.h"

namespace qolt {

// Windows' CSPRNG, through CNG.
void SystemRandom::Fill(uint8_t* out, size_t size) {
    // The length parameter is a 32-bit ULONG, so larger requests go in slices of 2^30 bytes.
    constexpr size_t kSlice = size_t{1} << 30;
    while (size > 0) {
        const size_t n = size < kSlice ? size : kSlice;
        CheckCng(
            BCryptGenRandom(nullptr, out, static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG),
            "BCryptGenRandom");
        out += n;
        size -= n;
    }
}

void CountingRandom::Fill(uint8_t* out, size_t size) {
    for (size_t i = 0; i < size; ++i) out[i] = Next++;
}

}  // namespace qolt
