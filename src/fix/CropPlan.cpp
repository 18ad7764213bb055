#include "CropPlan.h"

#include <algorithm>
#include <cmath>

#include "check/ProportionRule.h"

namespace qolt {
namespace {

constexpr uint64_t TargetWidth = ReferenceWidth;
constexpr uint64_t TargetHeight = ReferenceHeight;
// Above the head of a very tall photo there is little room: at most this
// share of the kept height is cut from the top, the rest of the excess from
// the bottom.
constexpr uint32_t TopMarginDivisor = 50;

// The kept height for a full width: 390:567 rounded, then nudged into the band.
std::optional<uint32_t> HeightFor(uint32_t width, uint32_t maxHeight) {
    const uint64_t ideal = (uint64_t{width} * TargetHeight + TargetWidth / 2) / TargetWidth;
    for (uint64_t h : {ideal, ideal - 1, ideal + 1}) {
        if (h >= 1 && h <= maxHeight && MeetsProportion(width, h)) return static_cast<uint32_t>(h);
    }
    return std::nullopt;
}

std::optional<uint32_t> WidthFor(uint32_t height, uint32_t maxWidth) {
    const uint64_t ideal = (uint64_t{height} * TargetWidth + TargetHeight / 2) / TargetHeight;
    for (uint64_t w : {ideal, ideal + 1, ideal - 1}) {
        if (w >= 1 && w <= maxWidth && MeetsProportion(w, height)) return static_cast<uint32_t>(w);
    }
    return std::nullopt;
}

}  // namespace

std::optional<CropPlan> PlanCrop(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    CropPlan plan;
    plan.Keep = {0, 0, width, height};
    if (!MeetsProportion(width, height)) {
        if (ScaledHeight(width, height) > HighestScaledHeight) {
            const auto kept = HeightFor(width, height);
            if (!kept) return std::nullopt;
            plan.Keep.Height = *kept;
            plan.Keep.Y = std::min((height - *kept) / 5, *kept / TopMarginDivisor);
        } else {
            const auto kept = WidthFor(height, width);
            if (!kept) return std::nullopt;
            plan.Keep.Width = *kept;
            plan.Keep.X = (width - *kept) / 2;
        }
    }
    plan.OutWidth = plan.Keep.Width;
    plan.OutHeight = plan.Keep.Height;
    if (plan.Keep.Width > TargetWidth) {
        plan.OutWidth = TargetWidth;
        if (plan.Keep.Width != width || plan.Keep.Height != height) {
            // Cut to 390:567 up to a pixel of rounding: make it exact.
            plan.OutHeight = TargetHeight;
        } else {
            // At the reference width the height is the check's scaled height
            // itself, so keep it in the band.
            const double scaled =
                std::round(double(plan.Keep.Height) * TargetWidth / plan.Keep.Width);
            plan.OutHeight = static_cast<uint32_t>(
                std::clamp(scaled, double(LowestScaledHeight), double(HighestScaledHeight)));
        }
    }
    return plan;
}

}  // namespace qolt
