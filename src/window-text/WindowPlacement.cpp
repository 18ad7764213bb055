/*
 * Sizes and places a window on a desktop of one or more work areas. Both entry points keep the
 * design when it lies wholly inside one area or when no areas are known. Otherwise both turn to
 * the area under the pointer, so the same pointer and areas lead them to the same one.
 */
#include "WindowPlacement.h"

#include <algorithm>

namespace qolt {

bool PlaceRect::Contains(const PlaceRect& other) const {
    // Right and bottom edges are exclusive, so a rectangle that shares them still fits.
    return other.Left >= Left && other.Top >= Top && other.Left + other.Width <= Left + Width &&
           other.Top + other.Height <= Top + Height;
}

bool PlaceRect::Contains(PlacePoint point) const {
    // In an area from 0 with width 1920, X 1919 is inside and 1920 belongs to the neighbour.
    return point.X >= Left && point.Y >= Top && point.X < Left + Width && point.Y < Top + Height;
}

namespace {

const PlaceRect& AreaHolding(const std::vector<PlaceRect>& workAreas, PlacePoint pointer) {
    for (const PlaceRect& area : workAreas)
        if (area.Contains(pointer)) return area;
    // The pointer can be outside every work area, over a taskbar for instance. Both callers have
    // ruled out an empty list, which front() needs.
    return workAreas.front();
}

bool FitsOneArea(const std::vector<PlaceRect>& workAreas, const PlaceRect& whole) {
    // A window that straddles two adjoining areas does not count as fitting.
    return std::any_of(workAreas.begin(), workAreas.end(),
                       [&whole](const PlaceRect& area) { return area.Contains(whole); });
}

}  // namespace

PlacePoint ChooseWindowPlace(const std::vector<PlaceRect>& workAreas, PlacePoint pointer,
                             int windowWidth, int windowHeight, PlacePoint designed) {
    if (workAreas.empty()) return designed;
    if (FitsOneArea(workAreas, {designed.X, designed.Y, windowWidth, windowHeight}))
        return designed;
    // The window is centred: width 800 in an area of 1920 from 0 gives 560. Width 2000 would give
    // -40 and is held at 0.
    const PlaceRect& target = AreaHolding(workAreas, pointer);
    // Too big for the area: the caption bar and the buttons stay reachable.
    return {std::max(target.Left + (target.Width - windowWidth) / 2, target.Left),
            std::max(target.Top + (target.Height - windowHeight) / 2, target.Top)};
}

PlaceSize FitWindowSize(const std::vector<PlaceRect>& workAreas, PlacePoint pointer,
                        PlaceSize designed, PlacePoint designedPlace) {
    if (workAreas.empty() ||
        FitsOneArea(workAreas, {designedPlace.X, designedPlace.Y, designed.Width, designed.Height}))
        return designed;
    const PlaceRect& area = AreaHolding(workAreas, pointer);
    // Each side is capped on its own, so 1000 by 900 in an area of 1280 by 800 becomes 1000 by
    // 800; neither falls below 1.
    return {std::max(1, std::min(designed.Width, area.Width)),
            std::max(1, std::min(designed.Height, area.Height))};
}

}  // namespace qolt
