#pragma once

#include <cstdint>
#include <string>

#include "ImageLibrary.h"

namespace qolt {

// The quality a corrected copy is written at when it fits the limit: at
// 390x567 a photo comes out near 70 KB with no artefact a viewer would see
// (docs/performance.md has the measured trade). Every quality is written
// with full chroma (4:4:4, see ImageLibrary::EncodeJpeg): at the same size
// it keeps more of the picture than 4:2:0 at a higher quality, and lips,
// eyes and a coloured backdrop keep their edges at this small size.
constexpr int ChosenJpegQuality = 92;

struct EncodedJpeg {
    std::string Bytes;  // empty when even the lowest quality is too big
    int Quality = 0;
};

// The pixels as a baseline JPEG without metadata at the chosen quality, or,
// when that stream would hold more than maxBytes, at the highest lower
// quality whose stream fits.
EncodedJpeg EncodeJpegWithin(const ImageLibrary& library, const PhotoPixels& pixels,
                             uint64_t maxBytes);

}  // namespace qolt
