#pragma once

#include <cstddef>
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
[[nodiscard]] std::optional<JpegSize> ReadJpegHeader(const std::string& path);

// The same through a file already open for reading, from its current
// position; sizeAtOpen is its size as the caller's fstat saw it (0: an empty
// file). Thread-safe: nothing is shared between calls.
[[nodiscard]] std::optional<JpegSize> ReadJpegHeader(int fd, uint64_t sizeAtOpen);

// The same from a whole file's bytes in memory (size 0: an empty file).
[[nodiscard]] std::optional<JpegSize> ReadJpegHeader(const uint8_t* data, size_t size);

}  // namespace qolt
