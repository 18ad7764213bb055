#include "JpegStructure.h"

#include <cstring>

namespace qolt {
namespace {

constexpr uint8_t MarkerPrefix = 0xFF;
constexpr uint8_t StartOfImage = 0xD8;
constexpr uint8_t EndOfImage = 0xD9;
constexpr uint8_t StartOfScan = 0xDA;
constexpr uint8_t Temporary = 0x01;

bool IsRestart(uint8_t code) {
    return code >= 0xD0 && code <= 0xD7;
}

// Markers that stand alone, without a length.
bool HasNoLength(uint8_t code) {
    return IsRestart(code) || code == Temporary || code == StartOfImage;
}

// From pos inside entropy-coded data to the 0xFF that starts the marker
// ending it; size when the data runs out first.
size_t EndOfScanData(const uint8_t* data, size_t size, size_t pos) {
    while (pos < size) {
        const void* found = std::memchr(data + pos, MarkerPrefix, size - pos);
        if (!found) return size;
        size_t prefix = static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
        pos = prefix + 1;
        while (pos < size && data[pos] == MarkerPrefix) prefix = pos++;
        if (pos >= size) return size;
        const uint8_t code = data[pos];
        // A stuffed zero is data, a restart marker keeps the scan going.
        if (code == 0 || IsRestart(code)) {
            ++pos;
            continue;
        }
        return prefix;
    }
    return size;
}

}  // namespace

bool ReachesEndOfImage(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] != MarkerPrefix || data[1] != StartOfImage) return false;
    size_t pos = 2;
    for (;;) {
        // A decoder skips whatever stands before the next 0xFF, then any fill bytes.
        const void* found =
            pos < size ? std::memchr(data + pos, MarkerPrefix, size - pos) : nullptr;
        if (!found) return false;
        pos = static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
        while (pos < size && data[pos] == MarkerPrefix) ++pos;
        if (pos >= size) return false;
        const uint8_t code = data[pos++];
        if (code == EndOfImage) return true;
        // 0xFF00 outside a scan is two stray bytes.
        if (code == 0 || HasNoLength(code)) continue;
        if (size - pos < 2) return false;
        const size_t length = size_t{data[pos]} << 8 | data[pos + 1];
        // A length below 2 covers only itself, as a decoder skips it.
        const size_t segment = length < 2 ? 2 : length;
        if (size - pos < segment) return false;
        pos += segment;
        if (code == StartOfScan) {
            pos = EndOfScanData(data, size, pos);
            if (pos >= size) return false;
        }
    }
}

}  // namespace qolt
