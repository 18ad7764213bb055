#pragma once

#include <string_view>

namespace qolt {

// Whether bytes are a JPEG stream whose frame is of a coding that the image
// libraries here do not decode: more than 8 bits a sample (the 12-bit
// extended process), lossless or hierarchical.
[[nodiscard]] bool IsUnsupportedJpegCoding(std::string_view bytes);

// Why an image whose data did not decode was not corrected (Chinese): such a
// JPEG is not damaged, only of a kind we do not read; anything else is.
[[nodiscard]] const char* DecodeFailureReason(std::string_view bytes);

}  // namespace qolt
