// The fallback CMYK conversion the Windows edition uses, against libvips' own
// reading of CMYK without a profile, which the Linux edition's copies get.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "fix/FallbackCmyk.h"
#include "fix/VipsPhotoLoading.h"

namespace qolt {
namespace {

using vips::VImage;

struct Comparison {
    double Psnr = 0;
    int MaxDifference = 0;
};

Comparison Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    EXPECT_EQ(a.size(), b.size());
    Comparison result;
    double squares = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int difference = std::abs(int{a[i]} - int{b[i]});
        squares += difference * difference;
        result.MaxDifference = std::max(result.MaxDifference, difference);
    }
    const double mean = squares / static_cast<double>(a.size());
    result.Psnr = mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
    return result;
}

// The inks as libvips turns them to sRGB when no profile comes with them.
std::vector<uint8_t> ByLibvips(std::vector<uint8_t> cmyk, int width) {
    const int height = static_cast<int>(cmyk.size() / 4) / width;
    VImage image =
        VImage::new_from_memory(cmyk.data(), cmyk.size(), width, height, 4, VIPS_FORMAT_UCHAR);
    image = image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
    image = image.colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR).copy_memory();
    const auto* data = static_cast<const uint8_t*>(image.data());
    return {data, data + VIPS_IMAGE_SIZEOF_IMAGE(image.get_image())};
}

// The inks turned to light as Windows Imaging Component does without a profile.
std::vector<uint8_t> Plainly(const std::vector<uint8_t>& cmyk) {
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i + 3 < cmyk.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            rgb.push_back(static_cast<uint8_t>((255 - cmyk[i + c]) * (255 - cmyk[i + 3]) / 255));
    return rgb;
}

std::vector<uint8_t> ByFallback(const std::vector<uint8_t>& cmyk) {
    std::vector<uint8_t> rgb(cmyk.size() / 4 * 3);
    FallbackCmykToSrgb(cmyk.data(), rgb.data(), cmyk.size() / 4);
    return rgb;
}

struct InkCase {
    const char* Name;
    std::vector<uint8_t> Cmyk;  // 256 pixels a row
};

std::vector<InkCase> InkCases() {
    std::vector<InkCase> cases;
    std::mt19937 random(7);
    InkCase noise{"random inks", {}};
    for (int i = 0; i < 256 * 256 * 4; ++i) noise.Cmyk.push_back(static_cast<uint8_t>(random()));
    cases.push_back(std::move(noise));
    // Every ink alone and black under every ink, in steps across the row:
    // paper white, the darkest blacks and the pure primaries are where a
    // plain conversion is furthest off.
    InkCase ramps{"ramps", {}};
    for (int ink = 0; ink < 4; ++ink)
        for (int under = 0; under < 2; ++under)
            for (int x = 0; x < 256; ++x) {
                uint8_t pixel[4] = {0, 0, 0, static_cast<uint8_t>(under ? 255 : 0)};
                pixel[ink] = static_cast<uint8_t>(x);
                ramps.Cmyk.insert(ramps.Cmyk.end(), pixel, pixel + 4);
            }
    cases.push_back(std::move(ramps));
    return cases;
}

TEST(FallbackCmyk, GivesLibvipsColoursForCmykWithoutAProfile) {
    StartImageLibrary();
    for (const InkCase& c : InkCases()) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> onLinux = ByLibvips(c.Cmyk, 256);
        const Comparison comparison = Compare(ByFallback(c.Cmyk), onLinux);
        EXPECT_GE(comparison.Psnr, 50.0);
        EXPECT_LE(comparison.MaxDifference, 3);
        // What the Windows copies showed before: far from the Linux ones.
        EXPECT_LT(Compare(Plainly(c.Cmyk), onLinux).Psnr, 30.0);
    }
}

}  // namespace
}  // namespace qolt
