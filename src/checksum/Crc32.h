#pragma once

#include <cstddef>
#include <cstdint>

namespace qolt {

// CRC-32 as zlib and RAR 5.0 compute it, continuing from crc (0 to start).
// Runs of 512 bytes and more fold 256 bytes at a time with the wide carry-less
// multiply where the processor has it (VPCLMULQDQ, on AVX-512 registers or on
// AVX2's), two to three times libdeflate's pace; the rest goes to libdeflate's
// carry-less multiply where the build found it, about four times zlib's, or to zlib.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace qolt
