// ReachesEndOfImage on arbitrary bytes, in a buffer of exactly their size so
// that AddressSanitizer sees any read past the end. A stream that passes is
// held to what a decoder would make of it: its shortest passing prefix ends in
// the end-of-image marker, one byte less fails, and bytes after it change nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "check/JpegStructure.h"

namespace {

bool Passes(const uint8_t* data, size_t size) {
    // A copy of its own, so that a read past `size` is a read past the block.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
    if (size != 0) std::memcpy(exact.get(), data, size);
    return qolt::ReachesEndOfImage(exact.get(), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Passes(data, size)) return 0;
    // Once the marker is reached nothing after it is read, so passing only
    // grows with the prefix: the shortest one that passes is found by halving.
    size_t failing = 0, passing = size;
    while (passing - failing > 1) {
        const size_t middle = failing + (passing - failing) / 2;
        if (Passes(data, middle)) {
            passing = middle;
        } else {
            failing = middle;
        }
    }
    if (passing < 4 || data[passing - 2] != 0xFF || data[passing - 1] != 0xD9) abort();
    if (Passes(data, passing - 1)) abort();
    // A camera's trailer after the marker: here the input once more.
    const std::unique_ptr<uint8_t[]> trailed(new uint8_t[passing + size]);
    std::memcpy(trailed.get(), data, passing);
    std::memcpy(trailed.get() + passing, data, size);
    if (!qolt::ReachesEndOfImage(trailed.get(), passing + size)) abort();
    return 0;
}
