#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qolt {

using Crc32Function = uint32_t (*)(uint32_t crc, const uint8_t* data, size_t size);

struct Crc32Variant {
    const char* Name;
    Crc32Function Sum;
};

// Every way of computing Crc32 that this processor can run, fastest first;
// Crc32 uses the first. Listed so that each one can be held to zlib's result.
const std::vector<Crc32Variant>& Crc32Variants();

}  // namespace qolt
