// The colours that an image library without libvips makes through an
// embedded profile (Little CMS, as the Windows edition uses it) against the
// Linux edition's: the same refusals, the same colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "ColourProfiles.h"
#include "JpegFixtures.h"
#include "PhotoFixtures.h"
#include "fix/ColourProfile.h"
#include "fix/EmbeddedProfile.h"
#include "fix/JpegMarkers.h"
#include "fix/VipsPhotoLoading.h"

namespace qolt {
namespace {

using vips::VImage;

// The image may still be an unevaluated pipeline; copy_memory computes it into one block, and the
// vector copies that before flat goes out of scope.
std::vector<uint8_t> Samples(const VImage& image) {
    const VImage flat = image.copy_memory();
    const auto* data = static_cast<const uint8_t*>(flat.data());
    return {data, data + VIPS_IMAGE_SIZEOF_IMAGE(flat.get_image())};
}

// The embedded profile libvips reads from a JPEG; empty when it reads none.
std::string LibvipsProfile(const VImage& image) {
    // Asked first because get_blob throws when the field is absent.
    if (!vips_image_get_typeof(image.get_image(), VIPS_META_ICC_NAME)) return {};
    size_t size = 0;
    const void* data = image.get_blob(VIPS_META_ICC_NAME, &size);
    // The blob belongs to the image, so the string takes a copy.
    return {static_cast<const char*>(data), size};
}

// The Linux edition's sRGB samples; none when it refuses the colours.
std::optional<std::vector<uint8_t>> ThroughLibvips(const VImage& decoded) {
    // Only ColourConversionError counts as a refusal; any other exception escapes and fails the
    // test.
    try {
        return Samples(ToPhotoColours(decoded));
    } catch (const ColourConversionError&) {
        return std::nullopt;
    }
}

// The same through Little CMS from the stored samples; none when it refuses.
std::optional<std::vector<uint8_t>> ThroughLittleCms(const VImage& decoded,
                                                     const std::string& icc) {
    // Four bands are taken as CMYK, and anything else as RGB with three bytes a pixel.
    const bool cmyk = decoded.bands() == 4;
    std::vector<uint8_t> in = Samples(decoded);
    if (!cmyk) {
        // As Windows Imaging Component hands RGB on: blue first, with alpha.
        std::vector<uint8_t> bgra;
        // A stored pixel 10, 20, 30 becomes 30, 20, 10, 255.
        for (size_t i = 0; i + 2 < in.size(); i += 3)
            bgra.insert(bgra.end(), {in[i + 2], in[i + 1], in[i], 255});
        in = std::move(bgra);
    }
    // Both layouts now have four bytes a pixel, so one division serves both, and the output needs
    // three for each.
    const size_t pixels = in.size() / 4;
    std::vector<uint8_t> rgb(pixels * 3);
    try {
        // Building the transform and running it share one try, so a refusal from either gives the
        // same empty result.
        const EmbeddedProfileToSrgb transform(
            icc, cmyk ? EmbeddedProfileToSrgb::Layout::Cmyk : EmbeddedProfileToSrgb::Layout::Bgra);
        transform.Run(in.data(), rgb.data(), pixels);
    } catch (const ColourConversionError&) {
        return std::nullopt;
    }
    return rgb;
}

// How far two sample buffers lie apart, in steps of 0 to 255 over all channels.
struct Difference {
    double Mean = 0;
    int Largest = 0;
};

Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    EXPECT_EQ(a.size(), b.size());
    // Returns the worst values, so that the callers' upper limits fail as well and the mean is
    // never divided by 0.
    if (a.size() != b.size() || a.empty()) return {255, 255};
    Difference difference;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(int{a[i]} - int{b[i]});
        sum += d;
        difference.Largest = std::max(difference.Largest, d);
    }
    difference.Mean = sum / static_cast<double>(a.size());
    return difference;
}

TEST(EmbeddedProfile, LittleCmsConvertsAndRefusesAsTheLinuxEditionDoes) {
    StartImageLibrary();
    const VImage picture = test::ColourPatches(120, 90);
    const std::string turned = test::MakeTurnedRgbProfile();
    const std::string warm = test::MakeWarmCmykProfile();
    // Converts is the answer expected of both libraries. The refused cases break the profile at
    // different depths: no profile at all, no usable tag, an unknown table type, unreadable table
    // contents, and a profile for the other kind of pixels.
    const struct {
        const char* What;
        std::string Jpeg;
        bool Converts;
        bool Turns = false;  // the profile's colours are far from the stored RGB
    } cases[] = {
        {"CMYK through its own table", test::MakeCmykPatches(120, 90, warm), true},
        {"RGB through a perceptual table alone", test::MakeJpegWithProfile(picture, turned), true,
         true},
        {"RGB through primaries and curves",
         test::MakeJpegWithProfile(picture, test::MakeSrgbProfile(2)), true},
        {"bytes that are no profile", test::MakeJpegWithProfile(picture, std::string(600, 'x')),
         false},
        {"neither table nor primaries",
         test::MakeJpegWithProfile(picture, test::MakeRgbProfileWithoutInput()), false},
        {"a table of no known type",
         test::MakeJpegWithProfile(picture, test::WithTagBytes(turned, "A2B0", 0, "junk")), false},
        {"a table whose contents do not read",
         test::MakeJpegWithProfile(picture,
                                   test::WithTagBytes(turned, "A2B0", 8, "\x7F\x7F\x7F\x7F")),
         false},
        {"a CMYK profile on RGB pixels", test::MakeJpegWithProfile(picture, warm), false},
        {"an RGB profile on CMYK pixels", test::MakeCmykPatches(120, 90, turned), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const VImage decoded = test::Decode(c.Jpeg);
        const std::string icc = JpegIccProfile(c.Jpeg);
        // With no profile found, both sides could agree without any having been used, so the test
        // stops here.
        ASSERT_FALSE(icc.empty());
        EXPECT_EQ(icc, LibvipsProfile(decoded));
        const auto vips = ThroughLibvips(decoded);
        const auto portable = ThroughLittleCms(decoded, icc);
        EXPECT_EQ(vips.has_value(), c.Converts);
        EXPECT_EQ(portable.has_value(), c.Converts);
        // Where both refuse there is nothing to compare; where only one does, the checks above
        // have already failed.
        if (!vips || !portable) continue;
        const Difference difference = Compare(*portable, *vips);
        EXPECT_LT(difference.Mean, 1.0);
        EXPECT_LE(difference.Largest, 2);
        RecordProperty(c.What, std::to_string(difference.Mean) + " mean, " +
                                   std::to_string(difference.Largest) + " largest");
        if (c.Turns) {
            // Agreement alone would also hold if both ignored the profile. The turned profile must
            // move the stored samples by more than 20 on average, which shows that it was applied.
            EXPECT_GT(Compare(Samples(decoded), *portable).Mean, 20.0);
        }
    }
}

// A profile too large for one segment, as libjpeg splits it, and its chunks
// out of order in the stream.
TEST(EmbeddedProfile, AJpegsProfileIsPutTogetherFromItsChunks) {
    StartImageLibrary();
    std::string big(150000, '\0');
    // A segment's length has 16 bits, so 150000 bytes need at least three chunks. The pattern
    // repeats only every 251 bytes, which makes a lost or misplaced chunk visible.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
    const std::string jpeg = test::MakeJpegWithProfile(test::ColourPatches(16, 16), big);
    EXPECT_EQ(JpegIccProfile(jpeg), big);
    EXPECT_EQ(LibvipsProfile(test::Decode(jpeg)), big);

    // 0xE2 is APP2, the segment that carries ICC profiles.
    const auto chunk = [](const test::JpegSegment& s) { return s.Marker == 0xE2; };
    const auto first = test::FindSegment(jpeg, chunk);
    ASSERT_TRUE(first);
    // Length counts its own two bytes but not the two of the marker, hence the 2 added here and
    // below.
    const std::string firstBytes = jpeg.substr(first->Offset, first->Length + 2);
    std::string reordered = jpeg;
    reordered.erase(first->Offset, firstBytes.size());
    // With the first chunk erased, this search finds the one that was second.
    const auto second = test::FindSegment(reordered, chunk);
    ASSERT_TRUE(second);
    // The erased chunk goes in right behind it, so the stream now has the order 2, 1, 3; the
    // reader must go by the number in each chunk, not by position.
    reordered.insert(second->Offset + second->Length + 2, firstBytes);
    ASSERT_NE(reordered, jpeg);
    EXPECT_EQ(JpegIccProfile(reordered), big);

    // A JPEG without a profile gives an empty string, not an error.
    EXPECT_EQ(JpegIccProfile(test::MakeJpeg({.Width = 16, .Height = 16})), "");
}

}  // namespace
}  // namespace qolt
