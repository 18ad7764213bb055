#pragma once

#include <cstddef>
#include <cstdint>

namespace qolt {

// CRC-32 (zlib's, as RAR stores it) of file data, continuing from crc. Runs of
// 512 bytes and more fold 256 bytes at a time with the 512-bit carry-less
// multiply where the processor has it (VPCLMULQDQ, AVX-512), about three times
// libdeflate's pace; the rest goes to libdeflate's carry-less-multiply version
// where the build found it, about four times zlib's speed, or to zlib. Header
// CRCs stay with zlib.
uint32_t DataCrc32(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace qolt
