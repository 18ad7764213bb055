#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qolt {

struct JpegSize {
    uint32_t Width = 0;
    uint32_t Height = 0;
};

// Reads only the frame header. An empty file gives 0 x 0; anything that cannot
// be opened as a regular file or is not a JPEG up to its first scan gives none.
std::optional<JpegSize> ReadJpegHeader(const std::string& path);

}  // namespace qolt
