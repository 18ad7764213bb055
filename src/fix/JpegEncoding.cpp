#include "JpegEncoding.h"

#include <glib.h>

namespace qolt {

std::string EncodeJpeg(const vips::VImage& image, int quality) {
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(".jpg", &buffer, &size,
                          vips::VImage::option()
                              ->set("Q", quality)
                              ->set("strip", true)
                              ->set("interlace", false)
                              ->set("optimize_coding", true)
                              ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF));
    std::string bytes(static_cast<const char*>(buffer), size);
    g_free(buffer);
    return bytes;
}

EncodedJpeg EncodeJpegWithin(const vips::VImage& image, uint64_t maxBytes) {
    EncodedJpeg best;
    std::string bytes = EncodeJpeg(image, ChosenJpegQuality);
    if (bytes.size() <= maxBytes) return {std::move(bytes), ChosenJpegQuality};
    // File size grows with quality, so the highest fitting one is found by halving.
    int low = 1, high = ChosenJpegQuality - 1;
    while (low <= high) {
        const int quality = (low + high) / 2;
        bytes = EncodeJpeg(image, quality);
        if (bytes.size() <= maxBytes) {
            best = {std::move(bytes), quality};
            low = quality + 1;
        } else {
            high = quality - 1;
        }
    }
    return best;
}

}  // namespace qolt
