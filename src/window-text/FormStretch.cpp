/*
 * Moves or resizes a control's designed rectangle by the window's growth, as its flags say.
 */
#include "FormStretch.h"

#include <algorithm>

namespace qolt {

PlaceRect Stretched(const PlaceRect& designed, unsigned follow, int dx, int dy, int least) {
    PlaceRect r = designed;
    if (follow & KeepsRight) r.Left += dx;
    if (follow & KeepsFoot) r.Top += dy;
    // The minimum binds only a side that stretches: width 100 with dx -90 and least 40 gives 40.
    if (follow & Widens) r.Width = std::max(least, r.Width + dx);
    if (follow & Lengthens) r.Height = std::max(least, r.Height + dy);
    return r;
}

}  // namespace qolt
