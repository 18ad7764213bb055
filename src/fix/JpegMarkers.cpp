#include "JpegMarkers.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qolt {
namespace {

uint8_t At(std::string_view bytes, size_t offset) {
    return static_cast<uint8_t>(bytes[offset]);
}

uint32_t Read(std::string_view bytes, size_t offset, int size, bool bigEndian) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        const uint32_t byte = At(bytes, offset + static_cast<size_t>(i));
        value |= bigEndian ? byte << (8 * (size - 1 - i)) : byte << (8 * i);
    }
    return value;
}

// Calls visit(marker, payload) for each segment before the first scan; visit
// returns false to stop. Returns the offset just past the SOS segment's
// header, or 0 when the stream ends first.
template <typename Visit>
size_t WalkSegments(std::string_view jpeg, Visit visit) {
    if (jpeg.size() < 4 || At(jpeg, 0) != 0xFF || At(jpeg, 1) != 0xD8) return 0;
    size_t offset = 2;
    while (offset + 4 <= jpeg.size()) {
        if (At(jpeg, offset) != 0xFF) {
            // Stray bytes between segments, which libjpeg too passes over.
            ++offset;
            continue;
        }
        const uint8_t marker = At(jpeg, offset + 1);
        if (marker == 0xFF) {  // fill byte
            ++offset;
            continue;
        }
        const size_t length = Read(jpeg, offset + 2, 2, true);
        if (length < 2 || offset + 2 + length > jpeg.size()) return 0;
        if (marker == 0xDA) return offset + 2 + length;
        if (!visit(marker, jpeg.substr(offset + 4, length - 2))) return 0;
        offset += 2 + length;
    }
    return 0;
}

int OrientationInExif(std::string_view exif) {
    if (!exif.starts_with(std::string_view("Exif\0\0", 6))) return 1;
    const std::string_view tiff = exif.substr(6);
    if (tiff.size() < 8) return 1;
    bool big;
    if (tiff.starts_with("MM"))
        big = true;
    else if (tiff.starts_with("II"))
        big = false;
    else
        return 1;
    if (Read(tiff, 2, 2, big) != 42) return 1;
    const size_t ifd = Read(tiff, 4, 4, big);
    if (ifd + 2 > tiff.size()) return 1;
    const size_t count = Read(tiff, ifd, 2, big);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        if (entry + 12 > tiff.size()) return 1;
        if (Read(tiff, entry, 2, big) != 0x0112) continue;
        // A SHORT holds its value in the entry's first two value bytes.
        if (Read(tiff, entry + 2, 2, big) != 3 || Read(tiff, entry + 4, 4, big) != 1) return 1;
        const uint32_t orientation = Read(tiff, entry + 8, 2, big);
        return orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
    }
    return 1;
}

}  // namespace

int JpegExifOrientation(std::string_view jpeg) {
    int orientation = 1;
    WalkSegments(jpeg, [&](uint8_t marker, std::string_view payload) {
        if (marker != 0xE1 || !payload.starts_with("Exif")) return true;
        orientation = OrientationInExif(payload);
        return false;
    });
    return orientation;
}

std::string JpegIccProfile(std::string_view jpeg) {
    // "ICC_PROFILE\0", the chunk's number from 1, the count of chunks.
    constexpr std::string_view Tag("ICC_PROFILE\0", 12);
    constexpr size_t ChunkHeader = Tag.size() + 2;
    std::array<std::string_view, 256> chunks{};
    WalkSegments(jpeg, [&](uint8_t marker, std::string_view payload) {
        if (marker == 0xE2 && payload.size() > ChunkHeader && payload.starts_with(Tag)) {
            const uint8_t number = At(payload, Tag.size());
            if (number > 0) chunks[number] = payload.substr(ChunkHeader);
        }
        return true;
    });
    std::string profile;
    for (const std::string_view chunk : chunks) profile += chunk;
    return profile;
}

bool JpegReachesItsEnd(std::string_view jpeg) {
    const size_t scan = WalkSegments(jpeg, [](uint8_t, std::string_view) { return true; });
    if (scan == 0) return false;
    // Entropy-coded data stuffs every 0xFF it holds, so FF D9 is the real end.
    return jpeg.find("\xFF\xD9", scan) != std::string_view::npos;
}

}  // namespace qolt
