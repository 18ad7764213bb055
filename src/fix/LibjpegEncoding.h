#pragma once

#include <string>

#include "ImageLibrary.h"

namespace qolt {

// pixels as a baseline JPEG with optimised Huffman tables and no metadata at
// quality 1..100, chroma kept whole (4:4:4): what libvips writes. Throws
// ImageError when libjpeg refuses.
std::string EncodeWithLibjpeg(const PhotoPixels& pixels, int quality);

}  // namespace qolt
