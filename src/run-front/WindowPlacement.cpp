/*
 * Finds the top-left corner for a window: the designed one if a single work area holds the whole
 * window there, otherwise one centred in an area.
 */
#include "WindowPlacement.h"

#include <algorithm>

namespace qolt {

bool PlaceRect::Contains(const PlaceRect& other) const {
    return other.Left >= Left && other.Top >= Top && other.Left + other.Width <= Left + Width &&
           other.Top + other.Height <= Top + Height;
}

// The right and bottom edges are outside, so a point where two areas meet lies in only one.
bool PlaceRect::Contains(PlacePoint point) const {
    return point.X >= Left && point.Y >= Top && point.X < Left + Width && point.Y < Top + Height;
}

// Centring in an area with Left 0 and Width 1000 puts a 400 wide window at X 300; a 1200 wide one
// would get -100 and is held at 0.
PlacePoint ChooseWindowPlace(const std::vector<PlaceRect>& workAreas, PlacePoint pointer,
                             int windowWidth, int windowHeight, PlacePoint designed) {
    if (workAreas.empty()) return designed;
    const PlaceRect whole{designed.X, designed.Y, windowWidth, windowHeight};
    for (const PlaceRect& area : workAreas)
        if (area.Contains(whole)) return designed;

    PlaceRect target = workAreas.front();
    for (const PlaceRect& area : workAreas)
        if (area.Contains(pointer)) {
            target = area;
            break;
        }
    // Too big for the area: the caption bar and the buttons stay reachable.
    return {std::max(target.Left + (target.Width - windowWidth) / 2, target.Left),
            std::max(target.Top + (target.Height - windowHeight) / 2, target.Top)};
}

}  // namespace qolt
