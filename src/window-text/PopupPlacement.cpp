/*
 * Chooses the popup's side of the pointer and its side of the entry independently, each with a
 * fallback, and then forces the result onto the work area.
 */
#include "PopupPlacement.h"

#include <algorithm>

namespace qolt {

PlacePoint PlaceEntryPopup(const PlaceRect& workArea, int windowFoot, const EntrySpot& spot,
                           PlaceSize popup, int pointerGap, int lineGap) {
    const int areaRight = workArea.Left + workArea.Width;
    const int floor = std::min(workArea.Top + workArea.Height, windowFoot);

    int left = spot.Pointer.X + pointerGap;
    if (left + popup.Width > areaRight) left = spot.Pointer.X - pointerGap - popup.Width;
    // For a popup wider than the area the inner max keeps the upper bound from falling below the
    // lower, which std::clamp does not allow; the left edge then wins.
    left = std::clamp(left, workArea.Left, std::max(workArea.Left, areaRight - popup.Width));

    const int below = spot.EntryBottom + lineGap;
    const int above = spot.EntryTop - lineGap - popup.Height;
    int top;
    if (below + popup.Height <= floor)
        top = below;
    else if (above >= workArea.Top)
        top = above;
    else
        top = floor - popup.Height;
    return {left, std::max(top, workArea.Top)};
}

}  // namespace qolt
