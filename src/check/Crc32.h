#pragma once

#include <cstddef>
#include <cstdint>

namespace qolt {

// CRC-32 as zlib and RAR 5.0 compute it, continuing from crc (0 to start).
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace qolt
