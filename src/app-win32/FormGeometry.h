#pragma once

#include <windows.h>

#include <vector>

#include "window-text/WindowPlacement.h"

namespace qolt {

class PackedBar;

// Where the form opens and how large: its designed size and place when the
// whole window fits a work area there, else fitted into the work area under
// the pointer and placed on it.
struct FormPlace {
    PlacePoint At;
    PlaceSize Size;  // the whole window, frame included; also the smallest it may be made
};

// The whole window, frame included, around the designed client area at dpi.
PlaceSize DesignedFormSize(HWND form, UINT dpi);

FormPlace OpeningFormPlace(HWND form, UINT dpi, const std::vector<PlaceRect>& workAreas,
                           PlacePoint pointer);

// The smallest the form may be made once it is on a monitor of dpi at suggested
// (the rectangle Windows proposes on a change of dpi).
PlaceSize SmallestFormSize(HWND form, UINT dpi, const std::vector<PlaceRect>& workAreas,
                           const RECT& suggested);

// Places the form's controls for its client size at dpi: the report takes
// what the window has beyond its designed size (or gives up what it lacks),
// the buttons keep to the right edge, the progress line and the bar after a
// pack to the report's foot.
void ArrangeForm(HWND form, UINT dpi, PackedBar& bar);

}  // namespace qolt
