#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ImageLibrary.h"

namespace qolt {

struct CorrectedPhoto {
    std::string Jpeg;  // empty when the photo could not be corrected
    std::string Kind;  // what the source was ("JPEG", "PNG" ...), empty when not an image
    uint32_t Width = 0, Height = 0;
    int Quality = 0;
    std::string Problem;  // why not (Chinese), when Jpeg is empty
};

// Decodes an image of any accepted kind, turns it as its EXIF orientation
// says, converts it to sRGB through its own colour profile, cuts it into the
// 390:567 band (see PlanCrop), scales it down to a width of 390 when wider,
// and encodes it as a baseline JPEG (sRGB or grayscale, no metadata) at the
// chosen quality, or the highest lower one whose file holds at most maxBytes
// (see EncodeJpegWithin). A photo whose colours cannot be converted is not
// corrected. What the library reports (ImageError, ColourConversionError)
// becomes the Problem; any other error passes.
CorrectedPhoto CorrectPhoto(std::string_view bytes, uint64_t maxBytes,
                            const ImageLibrary& library = PhotoImageLibrary());

}  // namespace qolt
