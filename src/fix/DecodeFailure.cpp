#include "DecodeFailure.h"

#include <cstdint>

namespace qolt {
namespace {

constexpr char UnsupportedCoding[] = "不支持这种JPEG编码";
constexpr char Damaged[] = "图像数据已损坏，无法解码";

uint8_t At(std::string_view bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]);
}

bool IsFrame(uint8_t marker) {
    // SOF0..SOF15 but for DHT, JPG and DAC, which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsLosslessOrHierarchical(uint8_t marker) {
    switch (marker) {
        case 0xC3:  // lossless
        case 0xC5:  // hierarchical: differential sequential, progressive, lossless
        case 0xC6:
        case 0xC7:
        case 0xCB:  // lossless, arithmetic
        case 0xCD:
        case 0xCE:
        case 0xCF:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool IsUnsupportedJpegCoding(std::string_view bytes) {
    if (bytes.size() < 4 || At(bytes, 0) != 0xFF || At(bytes, 1) != 0xD8) return false;
    size_t at = 2;
    while (at + 1 < bytes.size()) {
        if (At(bytes, at) != 0xFF) return false;
        const uint8_t marker = At(bytes, at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9 || marker == 0xDA) return false;  // no frame before the data
        if (at + 2 > bytes.size()) return false;
        const size_t length = size_t{At(bytes, at)} << 8 | At(bytes, at + 1);
        if (length < 2 || at + length > bytes.size()) return false;
        // A hierarchical stream names its progression before its frames.
        if (marker == 0xDE) return true;
        if (IsFrame(marker)) {
            // A frame header with at least one component, else it is only damage.
            if (length < 11) return false;
            if (IsLosslessOrHierarchical(marker)) return true;
            // Extended and progressive frames may hold 12-bit samples; baseline never.
            const bool twelveBitsAllowed = marker != 0xC0;
            return twelveBitsAllowed && At(bytes, at + 2) == 12;
        }
        at += length;
    }
    return false;
}

const char* DecodeFailureReason(std::string_view bytes) {
    return IsUnsupportedJpegCoding(bytes) ? UnsupportedCoding : Damaged;
}

}  // namespace qolt
