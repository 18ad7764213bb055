#pragma once

#include "ImageLibrary.h"

namespace qolt {

// Windows Imaging Component: the Windows edition's image library. WIC
// decodes and converts colours through embedded profiles; the scaling and
// turning are our own (ResamplePixels, UprightPixels), and so is the reading
// of CMYK without a profile (FallbackCmyk), so that every Windows, and wine,
// gives the same pixels as Linux; the encoder is libjpeg's, as the check reads it.
class WicImageLibrary final : public ImageLibrary {
  public:
    std::optional<std::string> KindOf(std::string_view bytes) const override;
    PhotoHeader ReadHeader(std::string_view bytes) const override;
    PhotoPixels Render(std::string_view bytes, const PhotoHeader& header, const PixelRect& keep,
                       uint32_t width, uint32_t height) const override;
    PhotoPixels Thumbnail(std::string_view bytes, const PhotoHeader& header,
                          uint32_t box) const override;
    std::string EncodeJpeg(const PhotoPixels& pixels, int quality) const override;
};

}  // namespace qolt
