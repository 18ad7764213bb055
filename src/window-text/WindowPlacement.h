#pragma once

#include <vector>

namespace qolt {

// Rectangles and points in one pixel space (device-independent for Qt,
// physical for Win32); right and bottom are exclusive.
struct PlacePoint {
    int X = 0;
    int Y = 0;
    bool operator==(const PlacePoint&) const = default;
};

struct PlaceRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Contains(const PlaceRect& other) const;
    bool Contains(PlacePoint point) const;
    bool operator==(const PlaceRect&) const = default;
};

struct PlaceSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const PlaceSize&) const = default;
};

// Where a window whose whole size, frame included, is windowSize opens: at
// designed (the frame's top left corner) when all of it fits in one work area;
// otherwise centred in the work area that holds pointer (the first one when
// none does), moved right and down as far as needed to keep its caption on it.
PlacePoint ChooseWindowPlace(const std::vector<PlaceRect>& workAreas, PlacePoint pointer,
                             int windowWidth, int windowHeight, PlacePoint designed);

// The whole size a window of designed size opens at, and the smallest it may
// be made: designed when all of it fits one work area at designedPlace;
// otherwise designed cut down to the work area that holds pointer (the first
// one when none does), so that a small screen at a large scaling shows all of it.
PlaceSize FitWindowSize(const std::vector<PlaceRect>& workAreas, PlacePoint pointer,
                        PlaceSize designed, PlacePoint designedPlace);

}  // namespace qolt
