/*
 * Scales interleaved 8-bit pixels to an exact size with stb_image_resize, or returns a copy when
 * the size already fits.
 */
#include "ResamplePixels.h"

#include <stdexcept>

#include "StbResize.h"

namespace qolt {

PhotoPixels ResamplePixels(const PhotoPixels& pixels, uint32_t width, uint32_t height) {
    if (width == pixels.Width && height == pixels.Height) return pixels;
    PhotoPixels out;
    out.Width = width;
    out.Height = height;
    out.Channels = pixels.Channels;
    // Widened to size_t first, so that the product is not computed in 32 bits.
    out.Bytes.resize(size_t{width} * height * static_cast<size_t>(pixels.Channels));
    // Strides of 0 mean tightly packed rows; the linear colour space filters the byte values as
    // they are.
    const int done = stbir_resize_uint8_generic(
        pixels.Bytes.data(), static_cast<int>(pixels.Width), static_cast<int>(pixels.Height), 0,
        out.Bytes.data(), static_cast<int>(width), static_cast<int>(height), 0, pixels.Channels,
        STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM,
        STBIR_COLORSPACE_LINEAR, nullptr);
    if (!done) throw ImageError("cannot resample");
    return out;
}

}  // namespace qolt
