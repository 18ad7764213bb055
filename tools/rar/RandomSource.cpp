/*
 * Fills buffers with the kernel's random bytes, or with a counter that carries on from one call to
 * the next.
 */
#include "RandomSource.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace qolt {

void SystemRandom::Fill(uint8_t* out, size_t size) {
    while (size > 0) {
        // getrandom may deliver fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t n = getrandom(out, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        out += n;
        size -= static_cast<size_t>(n);
    }
}

void CountingRandom::Fill(uint8_t* out, size_t size) {
    for (size_t i = 0; i < size; ++i) out[i] = Next++;
}

}  // namespace qolt
