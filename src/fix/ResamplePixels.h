#pragma once

#include "ImageLibrary.h"

namespace qolt {

// pixels scaled to width x height with a Catmull-Rom filter (the whole
// footprint when shrinking), edges clamped: the same result on every system.
PhotoPixels ResamplePixels(const PhotoPixels& pixels, uint32_t width, uint32_t height);

}  // namespace qolt
