#pragma once

#include "WindowPlacement.h"

namespace qolt {

// How a control follows a window that is larger (or smaller) than designed:
// the report takes the room, the buttons keep to the right edge, the lines to
// the foot. Flags, combined with |.
enum Follow : unsigned {
    StaysPut = 0,
    KeepsRight = 1,  // moves with the right edge
    KeepsFoot = 2,   // moves with the foot
    Widens = 4,      // grows with the width
    Lengthens = 8,   // grows with the height
};

// The control's place in a window dx wider and dy taller than designed; a side
// that grows or shrinks keeps at least least pixels.
PlaceRect Stretched(const PlaceRect& designed, unsigned follow, int dx, int dy, int least);

}  // namespace qolt
