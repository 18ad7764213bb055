/*
 * Turns or mirrors a photo by walking over the shown pixels and fetching each from its place in
 * the stored ones. Every shown pixel is thus written exactly once, and the output needs no
 * clearing.
 */
#include "UprightPixels.h"

#include <cstring>

#include "Orientation.h"

namespace qolt {

PhotoPixels UprightPixels(const PhotoPixels& stored, int orientation) {
    if (orientation < 2 || orientation > 8) return stored;
    const uint32_t W = stored.Width, H = stored.Height;
    // Orientations 5 to 8 take sx from y and sy from x, which stays within the stored photo only
    // when the sides are swapped.
    const bool swap = OrientationSwapsSides(orientation);
    PhotoPixels shown;
    shown.Width = swap ? H : W;
    shown.Height = swap ? W : H;
    shown.Channels = stored.Channels;
    shown.Bytes.resize(stored.Bytes.size());
    const size_t channels = static_cast<size_t>(stored.Channels);
    for (uint32_t y = 0; y < shown.Height; ++y) {
        for (uint32_t x = 0; x < shown.Width; ++x) {
            // The stored pixel that lands at (x, y) once shown.
            uint32_t sx = x, sy = y;
            switch (orientation) {
                case 2:
                    sx = W - 1 - x;
                    break;
                case 3:
                    sx = W - 1 - x;
                    sy = H - 1 - y;
                    break;
                case 4:
                    sy = H - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                // For a stored photo 4 wide and 3 high, shown as 3 by 4, the shown corner (0, 0)
                // comes from stored (0, 2) and (2, 0) from (0, 0).
                case 6:
                    sx = y;
                    sy = H - 1 - x;
                    break;
                case 7:
                    sx = W - 1 - y;
                    sy = H - 1 - x;
                    break;
                case 8:
                    sx = W - 1 - y;
                    sy = x;
                    break;
            }
            std::memcpy(&shown.Bytes[(size_t{y} * shown.Width + x) * channels],
                        &stored.Bytes[(size_t{sy} * W + sx) * channels], channels);
        }
    }
    return shown;
}

}  // namespace qolt
