#pragma once

#include <cstdint>
#include <string>

#include "ImageLibrary.h"

namespace qolt {

struct EncodedJpeg {
    std::string Bytes;  // empty when even the lowest quality is too big
    int Quality = 0;
};

// The pixels as a baseline JPEG without metadata at the highest quality whose
// stream holds at most maxBytes.
EncodedJpeg EncodeJpegWithin(const ImageLibrary& library, const PhotoPixels& pixels,
                             uint64_t maxBytes);

}  // namespace qolt
