#pragma once

#include <cstdint>
#include <string>

#include "ImageLibrary.h"

namespace qolt {

struct EncodedJpeg {
    std::string Bytes;  // empty when even the lowest quality is too big
    int Quality = 0;
};

// A baseline JPEG without metadata of an 8-bit sRGB or grayscale image, at
// the given quality (1..100).
std::string EncodeJpeg(const vips::VImage& image, int quality);

// The same at the highest quality whose stream holds at most maxBytes.
EncodedJpeg EncodeJpegWithin(const vips::VImage& image, uint64_t maxBytes);

}  // namespace qolt
