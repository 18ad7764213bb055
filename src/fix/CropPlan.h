#pragma once

#include <cstdint>
#include <optional>

namespace qolt {

struct PixelRect {
    uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// How a photo of width x height (as it is shown, orientation applied) becomes
// one that meets the proportion: the part to keep and the size to scale it to.
struct CropPlan {
    PixelRect Keep;
    uint32_t OutWidth = 0, OutHeight = 0;
};

// A photo already in the band keeps all of itself; any other is cut to
// 390:567, the width evenly from both sides, the height mostly from the
// bottom: a fifth of the excess from the top, but never more than a fiftieth
// of the kept height, so that a head at the very top of a tall photo stays
// whole. Wider than 390,
// the kept part is scaled down to 390x567 when it was cut, else to a width of
// 390 with its own proportion; it is never scaled up. None when the photo is
// too small for any crop to meet the band.
[[nodiscard]] std::optional<CropPlan> PlanCrop(uint32_t width, uint32_t height);

}  // namespace qolt
