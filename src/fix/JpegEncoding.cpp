#include "JpegEncoding.h"

namespace qolt {

EncodedJpeg EncodeJpegWithin(const ImageLibrary& library, const PhotoPixels& pixels,
                             uint64_t maxBytes) {
    EncodedJpeg best;
    std::string bytes = library.EncodeJpeg(pixels, ChosenJpegQuality);
    if (bytes.size() <= maxBytes) return {std::move(bytes), ChosenJpegQuality};
    // File size grows with quality, so the highest fitting one is found by halving.
    int low = 1, high = ChosenJpegQuality - 1;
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
