#pragma once

// Inside the libvips image library only: the rest of the fix never sees libvips.

#include <vips/vips8>

#include <optional>
#include <string>
#include <string_view>

#include "ImageLibrary.h"

namespace qolt {

// Starts libvips once per process, for use from many threads: each image is
// worked on one thread (the callers run photos side by side), nothing is
// cached between images, and the library's warnings are not printed. Throws
// std::runtime_error when the library cannot start.
void StartImageLibrary();

struct PhotoLoader {
    std::string_view Operation;  // a libvips buffer loader, "jpegload_buffer" ...
    std::string_view Kind;       // "JPEG", "PNG" ...
};

// The loader for an image of a kind we accept: JPEG, PNG, BMP, WebP, TIFF,
// GIF, HEIF. None for anything else, so that document and vector formats
// never reach a decoder.
std::optional<PhotoLoader> PhotoLoaderFor(std::string_view bytes);

// Opens bytes (which must outlive the image) with that loader, lazily: pixels
// are decoded when asked for. More loader options may be given. Throws
// vips::VError when the header cannot be read.
vips::VImage LoadPhoto(std::string_view bytes, const PhotoLoader& loader,
                       vips::VOption* options = nullptr);

// The libjpeg shrink-on-load (1, 2, 4 or 8) for a photo to be scaled down by
// factor: like libvips' own thumbnailer, whole DCT scales are dropped only
// while a factor of at least two is left for the Lanczos resampler, which
// gives the better picture.
int JpegShrinkFor(double factor);

// 8-bit sRGB or grayscale on white, whatever the source held: colour goes
// through its embedded profile (see ColourProfile.h), CMYK without one
// through a press profile; 16 bits, alpha and Lab are handled. Throws
// ColourConversionError when an embedded profile cannot be applied.
vips::VImage ToPhotoColours(vips::VImage image);

// The image's pixels, decoded, as the rest of the fix takes them.
PhotoPixels PixelsOf(const vips::VImage& image);

}  // namespace qolt
