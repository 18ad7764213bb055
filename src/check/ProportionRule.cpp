/*
 * Judges width against height in whole numbers, so no rounding mode matters.
 */
#include "ProportionRule.h"

namespace qolt {

uint64_t ScaledHeight(uint64_t width, uint64_t height) {
    return height * ReferenceWidth / width;
}

bool MeetsProportion(uint64_t width, uint64_t height) {
    if (width == 0) return false;
    const uint64_t scaled = ScaledHeight(width, height);
    // With the remainder dropped, 577.9 still passes as 577 and 557.9 fails as 557.
    return scaled >= LowestScaledHeight && scaled <= HighestScaledHeight;
}

}  // namespace qolt
