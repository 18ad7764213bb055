#pragma once

#include "ImageLibrary.h"

namespace qolt {

// pixels as stored turned and mirrored as the EXIF orientation (1..8;
// anything else counts as 1) says, so that they stand as a viewer shows them.
PhotoPixels UprightPixels(const PhotoPixels& stored, int orientation);

}  // namespace qolt
