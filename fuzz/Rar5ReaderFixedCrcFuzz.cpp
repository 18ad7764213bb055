// The archive reader behind its header checksums: before reading, every
// unencrypted header of the input gets the CRC it needs, so that mutations
// reach the header parsers instead of stopping at the checksum test.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ReadWholeArchive.h"

namespace {

const uint8_t Signature[8] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};

// A RAR 5.0 variable-length integer at data[pos]; false when it runs off the end.
bool Vint(const std::vector<uint8_t>& data, size_t& pos, size_t end, uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64 && pos < end; shift += 7) {
        const uint8_t b = data[pos++];
        value |= static_cast<uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

void FixHeaderCrcs(std::vector<uint8_t>& data) {
    if (data.size() < sizeof Signature || std::memcmp(data.data(), Signature, 8) != 0) return;
    size_t pos = sizeof Signature;
    while (pos + 5 <= data.size()) {
        const size_t crcAt = pos;
        size_t p = pos + 4;
        uint64_t size = 0;
        if (!Vint(data, p, std::min(data.size(), pos + 7), size)) return;
        if (size > data.size() - p) return;
        const size_t headerEnd = p + static_cast<size_t>(size);
        const uint32_t crc =
            static_cast<uint32_t>(crc32_z(0, data.data() + crcAt + 4, headerEnd - (crcAt + 4)));
        for (int i = 0; i < 4; ++i) data[crcAt + i] = static_cast<uint8_t>(crc >> (8 * i));
        uint64_t type = 0, flags = 0, extra = 0, dataSize = 0;
        if (!Vint(data, p, headerEnd, type) || !Vint(data, p, headerEnd, flags)) return;
        if ((flags & 1) && !Vint(data, p, headerEnd, extra)) return;
        if ((flags & 2) && !Vint(data, p, headerEnd, dataSize)) return;
        // Past an archive encryption header the rest is ciphertext.
        if (type == 4) return;
        if (dataSize > data.size() - headerEnd) return;
        pos = headerEnd + static_cast<size_t>(dataSize);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> fixed(data, data + size);
    FixHeaderCrcs(fixed);
    qolt::fuzz::ReadWholeArchive(fixed.data(), fixed.size(), qolt::fuzz::SeedPassword);
    return 0;
}
