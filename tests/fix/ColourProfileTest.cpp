/*
 * Checks the reading of embedded ICC profiles, from raw bytes to the choice of a rendering intent.
 * Profiles built in memory with LittleCMS go through ReadColourProfile, which reports a colour
 * space and an ordered list of intents, or nothing for malformed bytes. ConvertThroughProfile then
 * gets a callback that records the intents it is asked for, so both the order of attempts and the
 * refusals can be seen. The last test compares the generated profiles with the files kept on disk.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <fstream>
#include <iterator>

#include "ColourProfiles.h"
#include "fix/ColourProfile.h"

namespace qolt {
namespace {

using Intents = std::vector<RenderingIntent>;
constexpr auto Perceptual = RenderingIntent::Perceptual;
constexpr auto Relative = RenderingIntent::RelativeColorimetric;
constexpr auto Saturation = RenderingIntent::Saturation;

// The first save, with no buffer, only asks for the size; the second fills the string. The profile
// is closed here, so the caller's handle is dead afterwards.
std::string Saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// The profile holds its own copy of the curve, so the curve can be freed before saving.
std::string GammaGrey() {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return Saved(profile);
}

// LittleCMS's sRGB (primaries and curves) with the given intent in its header.
std::string Srgb(cmsUInt32Number chosen) {
    return test::MakeSrgbProfile(static_cast<int>(chosen));
}

struct ProfileCase {
    const char* What;
    std::string Bytes;
    ProfileSpace Space;
    Intents Offered;
};

TEST(ColourProfile, OffersTheIntentsTheProfileHoldsTheMakersChoiceFirst) {
    const ProfileCase cases[] = {
        {"primaries serve every intent",
         Srgb(INTENT_PERCEPTUAL),
         ProfileSpace::Rgb,
         {Perceptual, Relative, Saturation}},
        {"the header's choice comes first",
         Srgb(INTENT_SATURATION),
         ProfileSpace::Rgb,
         {Saturation, Perceptual, Relative}},
        {"absolute colorimetric is never offered",
         Srgb(INTENT_ABSOLUTE_COLORIMETRIC),
         ProfileSpace::Rgb,
         {Perceptual, Relative, Saturation}},
        {"a perceptual table alone", test::MakeTurnedRgbProfile(), ProfileSpace::Rgb, {Perceptual}},
        {"a CMYK table", test::MakeWarmCmykProfile(), ProfileSpace::Cmyk, {Perceptual}},
        {"a grey curve", GammaGrey(), ProfileSpace::Gray, {Perceptual, Relative, Saturation}},
        {"nothing to read pixels with", test::MakeRgbProfileWithoutInput(), ProfileSpace::Rgb, {}},
        {"an abstract Lab profile", Saved(cmsCreateLab4Profile(nullptr)), ProfileSpace::Other, {}},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.What);
        const auto profile = ReadColourProfile(c.Bytes);
        // A well-formed profile that offers no intent is still a profile: the last two rows expect
        // a value with an empty list, not nullopt.
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->Space, c.Space);
        EXPECT_EQ(profile->Intents, c.Offered);
    }
}

TEST(ColourProfile, WhatIsNoWellFormedProfileIsNone) {
    const std::string good = Srgb(INTENT_PERCEPTUAL);
    std::string wrongSignature = good;
    // Byte 36 begins the header's "acsp" signature.
    wrongSignature[36] = 'x';
    // Tag entries start at byte 132, after the 128-byte header and the 4-byte count. Byte 4 of an
    // entry is the high byte of its offset, so 0x7F there puts the data beyond 2 billion.
    std::string tagOutside = good;
    // The first tag's offset, pointed past the end.
    tagOutside[132 + 4] = '\x7F';
    std::string tooManyTags = good;
    // The tag count is big-endian, so 0x10 in its first byte claims at least 268,435,456 tags.
    tooManyTags[128] = '\x10';
    std::string sizeBeyondData = good;
    // Byte 1 of the big-endian size field counts in units of 65536: 0x10 declares at least
    // 1,048,576 bytes.
    sizeBeyondData[1] = '\x10';
    // Cut to 131 bytes, the profile lacks the last byte of its tag count; cut to 200, it is
    // shorter than the size it declares.
    for (const std::string& bytes :
         {std::string(), std::string("not a profile"), good.substr(0, 131), good.substr(0, 200),
          wrongSignature, tagOutside, tooManyTags, sizeBeyondData}) {
        EXPECT_FALSE(ReadColourProfile(bytes)) << bytes.size();
    }
    EXPECT_TRUE(ReadColourProfile(good));
    // Bytes after the declared size are not the profile's.
    EXPECT_TRUE(ReadColourProfile(good + "trailing"));
}

TEST(ColourProfile, TheFirstIntentThatConvertsIsTakenAndNoneMeansRefusal) {
    const std::string srgb = Srgb(INTENT_SATURATION);
    Intents tried;
    // Builds a converter that notes each intent it is given and succeeds for one only. The inner
    // lambda outlives this call, so it copies works; tried stays shared with the test.
    const auto convertsFrom = [&](RenderingIntent works) {
        return [&tried, works](RenderingIntent intent) -> std::optional<RenderingIntent> {
            tried.push_back(intent);
            if (intent == works) return intent;
            return std::nullopt;
        };
    };
    // Relative comes last in this profile's order, so the two intents before it must fail first.
    EXPECT_EQ(ConvertThroughProfile(srgb, ProfileSpace::Rgb, convertsFrom(Relative)), Relative);
    EXPECT_EQ(tried, (Intents{Saturation, Perceptual, Relative}));

    const struct {
        const char* What;
        std::string Bytes;
        ProfileSpace Pixels;
        Intents Asked;  // only what the profile offers for such pixels
    } refused[] = {
        {"no intent converts", test::MakeTurnedRgbProfile(), ProfileSpace::Rgb, {Perceptual}},
        {"an RGB profile on CMYK pixels", srgb, ProfileSpace::Cmyk, {}},
        {"a grey profile on RGB pixels", GammaGrey(), ProfileSpace::Rgb, {}},
        {"nothing to read pixels with", test::MakeRgbProfileWithoutInput(), ProfileSpace::Rgb, {}},
        {"no profile", "not a profile", ProfileSpace::Rgb, {}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.What);
        tried.clear();
        EXPECT_THROW((void)ConvertThroughProfile(c.Bytes, c.Pixels, convertsFrom(Relative)),
                     ColourConversionError);
        // An empty list shows that the refusal came before any conversion was attempted.
        EXPECT_EQ(tried, c.Asked);
    }
}

// The Windows edition's comparison with this one embeds profiles from files:
// they must be the ones made here, but for the date in their header.
TEST(ColourProfile, TheCommittedProfilesAreTheOnesMadeHere) {
    const std::pair<const char*, std::string> made[] = {
        {"warm-cmyk.icc", test::MakeWarmCmykProfile()},
        {"turned-rgb.icc", test::MakeTurnedRgbProfile()},
        {"no-input-rgb.icc", test::MakeRgbProfileWithoutInput()},
    };
    constexpr size_t DateAt = 24, DateBytes = 12;
    for (auto [name, bytes] : made) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(QOLT_SOURCE_DIR "/tests/fix/profiles/") + name,
                           std::ios::binary);
        ASSERT_TRUE(file) << "missing";
        const std::string committed{std::istreambuf_iterator<char>(file), {}};
        // Only the generated bytes have their date blanked, so the files on disk must themselves
        // hold zeros in those 12 bytes.
        bytes.replace(DateAt, DateBytes, DateBytes, '\0');
        EXPECT_TRUE(committed == bytes);
    }
}

}  // namespace
}  // namespace qolt
