#pragma once

#include <cstddef>
#include <cstdint>

namespace qolt {

// Follows a JPEG stream from its start-of-image marker as a decoder reads it:
// every marker segment by its length, each scan's entropy-coded data (0xFF00
// stuffing and RST0-7 inside it), fill bytes before a marker and stray bytes
// between segments, up to the first end-of-image marker. Nothing is decoded.
// True when that marker is there; bytes after it are not looked at. A stream
// that ends first is cut short: a full decode of it warns of a premature end.
[[nodiscard]] bool ReachesEndOfImage(const uint8_t* data, size_t size);

}  // namespace qolt
