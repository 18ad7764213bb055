#include "JpegEncoding.h"

namespace qolt {

EncodedJpeg EncodeJpegWithin(const ImageLibrary& library, const PhotoPixels& pixels,
                             uint64_t maxBytes) {
    EncodedJpeg best;
    std::string bytes = library.EncodeJpeg(pixels, 100);
    if (bytes.size() <= maxBytes) return {std::move(bytes), 100};
    // File size grows with quality, so the highest fitting one is found by halving.
    int low = 1, high = 99;
    while (low <= high) {
        const int quality = (low + high) / 2;
        bytes = library.EncodeJpeg(pixels, quality);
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
