#pragma once

#include "ImageLibrary.h"

namespace qolt {

// libvips, with LittleCMS for colour: the Linux edition's image library.
class VipsImageLibrary final : public ImageLibrary {
  public:
    VipsImageLibrary();  // starts libvips (StartImageLibrary)

    std::optional<std::string> KindOf(std::string_view bytes) const override;
    PhotoHeader ReadHeader(std::string_view bytes) const override;
    PhotoPixels Render(std::string_view bytes, const PhotoHeader& header, const PixelRect& keep,
                       uint32_t width, uint32_t height) const override;
    PhotoPixels Thumbnail(std::string_view bytes, const PhotoHeader& header,
                          uint32_t box) const override;
    std::string EncodeJpeg(const PhotoPixels& pixels, int quality) const override;
};

}  // namespace qolt
