#pragma once

#include <cstdint>

#include "CropPlan.h"

namespace qolt {

// EXIF orientations 5 to 8 turn the picture a quarter, so its sides swap.
bool OrientationSwapsSides(int orientation);

// The rectangle of the stored picture (stored x stored pixels) that becomes
// shown once the picture is turned and mirrored as the EXIF orientation
// (1..8; anything else counts as 1) says. Lets a crop planned on the picture
// as shown be cut before turning, so that only the small result is turned.
PixelRect StoredRect(const PixelRect& shown, uint32_t storedWidth, uint32_t storedHeight,
                     int orientation);

}  // namespace qolt
