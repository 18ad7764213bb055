#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Rar5Keys.h"

namespace qolt::test {

// One file header of a hand-made archive, fields as given: nothing is
// checked, so that headers no writer of ours makes can be built.
struct ForgedEntry {
    std::string Name;
    bool Directory = false;
    uint64_t UnpackedSize = 0;
    std::string Data;  // the data area as stored
    bool HasCrc = true;
    uint32_t Crc = 0;
    std::string Extra;  // extra-area records, each framed by ForgedRecord
};

// An archive of plain headers with correct header CRCs.
std::string ForgeArchive(const std::vector<ForgedEntry>& entries);

// An extra-area record: size, type, then body.
std::string ForgedRecord(uint64_t type, const std::string& body);

// A file encryption record body with an intact check value (8 random-looking
// bytes and their checksum), so that a reader derives the key to compare it.
std::string ForgedEncryption(const Salt& salt, int kdfCount);

uint32_t Crc32(const std::string& bytes);

}  // namespace qolt::test
