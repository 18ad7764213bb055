// bench-quality PHOTO...: what a corrected copy's JPEG quality and chroma
// sampling cost and give. Each photo is fitted to 390x567 (scaled to cover,
// cut in the middle), then written at a range of qualities with 4:2:0 and
// with 4:4:4 chroma, with the encoder settings the fix uses; for each setting
// it prints the median size and the mean PSNR against the fitted picture,
// and marks the fix's own setting.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <vips/vips8>

#include "fix/JpegEncoding.h"

namespace {

using vips::VImage;

VImage Fitted(const char* path) {
    VImage image = VImage::new_from_file(path).colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.bands() > 3) image = image.extract_band(0, VImage::option()->set("n", 3));
    const double scale = std::max(390.0 / image.width(), 567.0 / image.height());
    image = image.resize(scale);
    return image.extract_area((image.width() - 390) / 2, (image.height() - 567) / 2, 390, 567)
        .cast(VIPS_FORMAT_UCHAR)
        .copy_memory();
}

std::string Encode(const VImage& image, int quality, bool subsampled) {
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(".jpg", &buffer, &size,
                          VImage::option()
                              ->set("Q", quality)
                              ->set("strip", true)
                              ->set("interlace", false)
                              ->set("optimize_coding", true)
                              ->set("subsample_mode", subsampled ? VIPS_FOREIGN_SUBSAMPLE_ON
                                                                 : VIPS_FOREIGN_SUBSAMPLE_OFF));
    std::string bytes(static_cast<const char*>(buffer), size);
    g_free(buffer);
    return bytes;
}

double Psnr(const VImage& original, const std::string& jpeg) {
    const VImage decoded = VImage::new_from_buffer(jpeg, "");
    const double mse =
        (decoded.cast(VIPS_FORMAT_DOUBLE) - original.cast(VIPS_FORMAT_DOUBLE)).pow(2).avg();
    return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
}

struct Measured {
    std::vector<size_t> Sizes;
    double PsnrSum = 0;
};

double MedianKb(std::vector<size_t> sizes) {
    std::sort(sizes.begin(), sizes.end());
    const size_t n = sizes.size();
    const double median = n % 2 ? sizes[n / 2] : (sizes[n / 2 - 1] + sizes[n / 2]) / 2.0;
    return median / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-quality PHOTO...\n");
        return 64;
    }
    if (VIPS_INIT(argv[0]) != 0) return 1;
    const int qualities[] = {80, 85, 88, 90, 92, 94, 95, 98, 100};
    std::map<std::pair<bool, int>, Measured> table;
    for (int i = 1; i < argc; ++i) {
        const VImage fitted = Fitted(argv[i]);
        for (const bool subsampled : {true, false})
            for (const int quality : qualities) {
                const std::string jpeg = Encode(fitted, quality, subsampled);
                Measured& row = table[{subsampled, quality}];
                row.Sizes.push_back(jpeg.size());
                row.PsnrSum += Psnr(fitted, jpeg);
            }
    }
    const double count = argc - 1;
    std::printf("chroma\tquality\tmedian KB\tmean PSNR dB\n");
    for (const auto& [setting, row] : table) {
        const bool chosen = !setting.first && setting.second == qolt::ChosenJpegQuality;
        std::printf("%s\t%d\t%.1f\t%.2f%s\n", setting.first ? "4:2:0" : "4:4:4", setting.second,
                    MedianKb(row.Sizes), row.PsnrSum / count, chosen ? "\t(the fix)" : "");
    }
    return 0;
}
