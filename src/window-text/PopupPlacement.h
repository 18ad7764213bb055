#pragma once

#include "WindowPlacement.h"

namespace qolt {

// Where a report entry's photo is shown, in screen pixels (right and bottom exclusive).
struct EntrySpot {
    PlacePoint Pointer;   // where the entry was pointed at or clicked
    int EntryTop = 0;     // the top of the entry's first line
    int EntryBottom = 0;  // the bottom of its last line
};

// The popup's top left corner: beside the entry, never over it where there is
// room: below its last line, or above its first where below would pass the
// window's foot or the work area's; right of the pointer, or left of it where
// the right would leave the work area. Where neither below nor above has room
// it stands as low as it may, over the entry but clear of the pointer's side.
// Always on the work area when it fits there; never past windowFoot unless it
// would then leave the work area's top.
PlacePoint PlaceEntryPopup(const PlaceRect& workArea, int windowFoot, const EntrySpot& spot,
                           PlaceSize popup, int pointerGap, int lineGap);

}  // namespace qolt
