/*
 * Sends generated CMYK and RGB JPEGs through CorrectPhoto and compares the decoded copy with a
 * reference conversion made by test::ToSrgb or by libvips itself. Closeness is a mean sample
 * difference, not equality, because the corrected copy is a JPEG and so loses some detail. Two
 * tests also measure a wrong conversion, to show that the limit can tell right from wrong. Photos
 * whose profile cannot be used must give a problem text and no JPEG.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ColourProfiles.h"
#include "PhotoFixtures.h"
#include "fix/CorrectPhoto.h"
#include "fix/VipsPhotoLoading.h"

namespace qolt {
namespace {

using test::Decode;
using vips::VImage;

// Rendering intent 0 in the ICC numbering, handed to test::ToSrgb for the references.
constexpr int Perceptual = 0;

std::vector<uint8_t> Pixels(const VImage& image) {
    // copy_memory puts the pixels into one block of memory; flat owns it and has to live until the
    // vector has copied from it.
    const VImage flat = image.copy_memory();
    const auto* data = static_cast<const uint8_t*>(flat.data());
    // The length is in bytes: 390x567 with three 8-bit bands gives 663390.
    return {data, data + VIPS_IMAGE_SIZEOF_IMAGE(flat.get_image())};
}

// Mean absolute difference of two pictures' samples, in levels of 255.
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    EXPECT_EQ(a.size(), b.size());
    // Unlike sizes or no samples count as the largest difference, so a failed correction cannot
    // pass a "less than" check. This also keeps the division below away from zero.
    if (a.size() != b.size() || a.empty()) return 255;
    double sum = 0;
    // The samples are subtracted as int, so 10 against 250 gives -240 and counts as 240.
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
    return sum / static_cast<double>(a.size());
}

class TrueColoursTest : public ::testing::Test {
  protected:
    // libvips has to be started before a test makes or decodes an image.
    void SetUp() override { StartImageLibrary(); }

    // The corrected copy's pixels; the photos here are 390x567 already.
    static std::vector<uint8_t> Corrected(const std::string& source) {
        const CorrectedPhoto corrected = CorrectPhoto(source, 1048576);
        EXPECT_NE(corrected.Jpeg, "") << corrected.Problem;
        // With an empty result MeanDifference returns 255, so the caller's closeness check fails
        // too.
        if (corrected.Jpeg.empty()) return {};
        const VImage out = Decode(corrected.Jpeg);
        EXPECT_EQ(out.width(), 390);
        EXPECT_EQ(out.height(), 567);
        EXPECT_EQ(out.bands(), 3);
        return Pixels(out);
    }
};

TEST_F(TrueColoursTest, ACmykPhotoGoesThroughItsEmbeddedProfile) {
    const std::string profile = test::MakeWarmCmykProfile();
    const std::string source = test::MakeCmykPatches(390, 567, profile);
    // The decoded inks through the same profile, by LittleCMS.
    const auto reference = test::ToSrgb(profile, Pixels(Decode(source)), 4, Perceptual);
    EXPECT_LT(MeanDifference(Corrected(source), reference), 3.0);
    // Through the press profile instead, the same inks are far off: the
    // comparison above can tell the two apart.
    EXPECT_GT(MeanDifference(Corrected(test::MakeCmykPatches(390, 567, "")), reference), 10.0);
}

TEST_F(TrueColoursTest, ACmykPhotoWithoutAProfileGoesThroughThePressProfile) {
    const std::string source = test::MakeCmykPatches(390, 567, "");
    // "cmyk" names the CMYK profile built into libvips, which stands here for the press profile.
    const VImage press =
        Decode(source).icc_transform("srgb", VImage::option()->set("input_profile", "cmyk"));
    EXPECT_LT(MeanDifference(Corrected(source), Pixels(press)), 3.0);
}

TEST_F(TrueColoursTest, AProfileOfferingOnlyThePerceptualIntentIsApplied) {
    const std::string profile = test::MakeTurnedRgbProfile();
    const std::string source = test::MakeJpegWithProfile(test::ColourPatches(390, 567), profile);
    // These samples serve twice: as input for the reference, and as the picture that would result
    // if the profile were ignored.
    const auto stored = Pixels(Decode(source));  // the samples, no profile applied
    const auto reference = test::ToSrgb(profile, stored, 3, Perceptual);
    // Read as if it had no profile, the picture would be far off.
    ASSERT_GT(MeanDifference(stored, reference), 20.0);
    EXPECT_LT(MeanDifference(Corrected(source), reference), 3.0);
}

TEST_F(TrueColoursTest, APhotoWhoseProfileCannotBeAppliedIsNotCorrected) {
    const VImage picture = test::ColourPatches(390, 567);
    const std::string turned = test::MakeTurnedRgbProfile();
    // Both A2B0 cases start from the profile that the perceptual test above converts with, so it
    // is the bytes given to WithTagBytes that must make them fail. The last two cases pair a
    // profile that works elsewhere in these tests with pixels of another channel count.
    const std::pair<const char*, std::string> cases[] = {
        {"bytes that are no profile", test::MakeJpegWithProfile(picture, std::string(600, 'x'))},
        {"neither table nor primaries",
         test::MakeJpegWithProfile(picture, test::MakeRgbProfileWithoutInput())},
        {"a table of no known type",
         test::MakeJpegWithProfile(picture, test::WithTagBytes(turned, "A2B0", 0, "junk"))},
        {"a table whose contents do not read",
         test::MakeJpegWithProfile(picture,
                                   test::WithTagBytes(turned, "A2B0", 8, "\x7F\x7F\x7F\x7F"))},
        {"a CMYK profile on RGB pixels",
         test::MakeJpegWithProfile(picture, test::MakeWarmCmykProfile())},
        {"an RGB profile on CMYK pixels", test::MakeCmykPatches(390, 567, turned)},
    };
    for (const auto& [what, source] : cases) {
        SCOPED_TRACE(what);
        const CorrectedPhoto corrected = CorrectPhoto(source, 1048576);
        EXPECT_EQ(corrected.Jpeg, "");
        EXPECT_EQ(corrected.Problem, "无法转换照片的颜色");
        // Kind is expected even on failure: the photo still counts as a JPEG though its colours
        // could not be converted.
        EXPECT_EQ(corrected.Kind, "JPEG");
    }
}

}  // namespace
}  // namespace qolt
