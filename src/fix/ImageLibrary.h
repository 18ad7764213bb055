#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CropPlan.h"

namespace qolt {

// Pixels as the fix hands them on: 8-bit rows without padding, one channel
// (grey) or three (sRGB, red first).
struct PhotoPixels {
    uint32_t Width = 0, Height = 0;
    int Channels = 0;
    std::vector<uint8_t> Bytes;
};

// What an image's file says of it before its pixels are decoded.
struct PhotoHeader {
    std::string Kind;                // "JPEG", "PNG" ...
    uint32_t Width = 0, Height = 0;  // as stored
    int Orientation = 1;             // EXIF orientation, 1 when none
};

// An image's data could not be decoded, or its pixels not encoded.
class ImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The system's image library as the fix needs it; the rules of what is made
// (crop, names, the quality search) stay with the callers, so that every
// system makes the same copies.
class ImageLibrary {
  public:
    virtual ~ImageLibrary() = default;

    // The kind of an image we accept: JPEG, PNG, BMP, WebP, TIFF, GIF, HEIF
    // (as far as the library decodes them). None for anything else, so that
    // document and vector formats never reach a decoder.
    virtual std::optional<std::string> KindOf(std::string_view bytes) const = 0;

    // Throws ImageError when the header cannot be read.
    virtual PhotoHeader ReadHeader(std::string_view bytes) const = 0;

    // The part keep of the picture as shown (orientation applied), scaled to
    // width x height as shown, upright: 8-bit sRGB or grey on white, whatever
    // the source held: colour through its embedded profile, asked only for
    // the intents ReadColourProfile offers (CMYK without a profile through
    // libvips' press profile, on every system: FallbackCmyk.h). Throws
    // ColourConversionError when the embedded profile does not fit the pixels
    // or none of its intents converts, ImageError for data that does not
    // decode to its end.
    virtual PhotoPixels Render(std::string_view bytes, const PhotoHeader& header,
                               const PixelRect& keep, uint32_t width, uint32_t height) const = 0;

    // The whole picture upright, fitted into box x box and never enlarged, in
    // three channels. Throws ImageError as Render does.
    virtual PhotoPixels Thumbnail(std::string_view bytes, const PhotoHeader& header,
                                  uint32_t box) const = 0;

    // A baseline JPEG without metadata, with full chroma (4:4:4), at quality
    // 1..100. Throws ImageError.
    virtual std::string EncodeJpeg(const PhotoPixels& pixels, int quality) const = 0;
};

// This system's library, started on first use and safe to call from many
// threads at once. Throws std::runtime_error when it cannot start.
const ImageLibrary& PhotoImageLibrary();

}  // namespace qolt
