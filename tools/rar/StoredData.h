#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Rar5Keys.h"

namespace qolt {

// One file's data area made ready in memory: read, checksummed and, with
// keys, zero-padded and encrypted. Done off the writing thread.
struct StoredData {
    Iv DataIv{};
    uint64_t Size = 0;  // the file's own length
    uint32_t Crc = 0;   // CRC32 of the file's bytes
    std::vector<uint8_t> Bytes;
    std::string Error;  // set when the file could not be read whole
};

// Reads the whole file at path (which must not exceed maxSize bytes).
StoredData PrepareStoredData(const std::string& path, uint64_t maxSize, const Rar5Keys* keys,
                             const Iv& iv);

}  // namespace qolt
