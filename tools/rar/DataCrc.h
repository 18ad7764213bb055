#pragma once

#include <cstddef>
#include <cstdint>

namespace qolt {

// CRC-32 (zlib's, as RAR stores it) of file data, continuing from crc.
// libdeflate's carry-less-multiply version where the build found it, about
// four times zlib's speed; zlib's otherwise. Header CRCs stay with zlib.
uint32_t DataCrc32(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace qolt
