/*
 * Runs photos through the correction and judges the JPEG that comes out by its markers, its size
 * and its decoded pixels. Some tests call EncodeJpegWithin directly to watch how it picks a
 * quality for a byte limit; the others give CorrectPhoto a whole file and check cropping, colour,
 * accepted kinds and the message given on refusal. A parameterised test at the end follows a red
 * bar near the top of tall pictures to show that the crop spares it. The image library must be
 * started before any of this, which the fixture does.
 */
#include <gtest/gtest.h>

#include "JpegFixtures.h"
#include "PhotoFixtures.h"
#include "fix/CorrectPhoto.h"
#include "fix/JpegEncoding.h"
#include "fix/VipsPhotoLoading.h"

namespace qolt {
namespace {

using test::Decode;
using test::PixelsOf;
using vips::VImage;

class CorrectPhotoTest : public ::testing::Test {
  protected:
    // GoogleTest runs this before every test, so StartImageLibrary has to bear repeated calls in
    // one process.
    void SetUp() override { StartImageLibrary(); }
};

TEST_F(CorrectPhotoTest, EncodesAtTheHighestQualityThatFitsTheLimit) {
    const VImage noise = Decode(test::MakeNoisyJpeg(390, 567, 7));
    for (const uint64_t limit : {40'000u, 120'000u}) {
        const EncodedJpeg encoded = EncodeJpegWithin(PhotoImageLibrary(), PixelsOf(noise), limit);
        ASSERT_FALSE(encoded.Bytes.empty());
        EXPECT_LE(encoded.Bytes.size(), limit);
        // Both bounds matter: above 1 shows the search did not end at the lowest quality, and
        // below 100 keeps the Quality + 1 used further down a valid setting.
        ASSERT_GT(encoded.Quality, 1);
        ASSERT_LT(encoded.Quality, 100);
        // Encoding again must give the same bytes, which ties the reported quality to the returned
        // data. This relies on the encoder being deterministic.
        EXPECT_EQ(PhotoImageLibrary().EncodeJpeg(PixelsOf(noise), encoded.Quality), encoded.Bytes);
        // One step up would not have fitted.
        EXPECT_GT(PhotoImageLibrary().EncodeJpeg(PixelsOf(noise), encoded.Quality + 1).size(),
                  limit);
        // 0xC0 marks a baseline frame; a progressive one would have 0xC2.
        EXPECT_EQ(test::JpegFrameMarker(encoded.Bytes), 0xC0);
    }
}

// Samples of each component per sampling unit: 1 for every one is 4:4:4.
std::vector<int> SamplingFactors(const std::string& jpeg) {
    // Only a baseline frame is looked for. Any other JPEG gives an empty list, which fails the
    // callers' comparisons.
    const auto frame =
        test::FindSegment(jpeg, [](const test::JpegSegment& s) { return s.Marker == 0xC0; });
    std::vector<int> factors;
    if (!frame) return factors;
    // Skips the two marker bytes and the two length bytes. The stored length counts itself, hence
    // the minus 2.
    const std::string_view body =
        std::string_view(jpeg).substr(frame->Offset + 4, frame->Length - 2);
    // The body opens with one byte of precision and two each of height and width, so the component
    // count is byte 5. Three bytes per component follow: id, sampling, table. For the second
    // component the sampling is at 6 + 3 + 1 = 10; 0x11 there means 1 across and 1 down.
    const int components = static_cast<uint8_t>(body[5]);
    for (int c = 0; c < components; ++c)
        factors.push_back(static_cast<uint8_t>(body[6 + 3 * c + 1]));
    return factors;
}

TEST_F(CorrectPhotoTest, ATypicalPhotoIsWrittenAtTheChosenQualityWithFullChroma) {
    // A portrait-sized camera photo: smooth colour with fine grain.
    const VImage grain = Decode(test::MakeNoisyJpeg(600, 850, 5)).gaussblur(1.5);
    // The weights add up to 1, so the blend stays within 0 to 255 when it is cast back to bytes.
    // The float steps do not leave a dependable colour tag, so sRGB is set again before saving.
    const VImage photo =
        (test::ColourPatches(600, 850).cast(VIPS_FORMAT_FLOAT) * 0.8 + grain * 0.2)
            .cast(VIPS_FORMAT_UCHAR)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const CorrectedPhoto corrected = CorrectPhoto(test::MakeJpeg(photo, 95), 1048576);
    ASSERT_FALSE(corrected.Jpeg.empty()) << corrected.Problem;
    EXPECT_EQ(corrected.Quality, ChosenJpegQuality);
    EXPECT_EQ(SamplingFactors(corrected.Jpeg), (std::vector<int>{0x11, 0x11, 0x11}));
    // A camera's size for such a picture, not the several hundred KB of quality 100.
    EXPECT_LT(corrected.Jpeg.size(), 160'000u);
}

TEST_F(CorrectPhotoTest, TheQualityIsLoweredOnlyWhenTheCopyWouldPassTheLimit) {
    // Noise this large holds well over 1048576 bytes at the chosen quality.
    const PhotoPixels noise = PixelsOf(Decode(test::MakeNoisyJpeg(1100, 1600, 9)));
    const ImageLibrary& library = PhotoImageLibrary();
    const size_t chosenSize = library.EncodeJpeg(noise, ChosenJpegQuality).size();
    // The checks below mean nothing unless the chosen quality really overshoots the limit.
    ASSERT_GT(chosenSize, 1048576u);
    const EncodedJpeg lowered = EncodeJpegWithin(library, noise, 1048576);
    ASSERT_FALSE(lowered.Bytes.empty());
    EXPECT_LT(lowered.Quality, ChosenJpegQuality);
    EXPECT_LE(lowered.Bytes.size(), 1048576u);
    EXPECT_GT(library.EncodeJpeg(noise, lowered.Quality + 1).size(), 1048576u);
    EXPECT_EQ(SamplingFactors(lowered.Bytes), (std::vector<int>{0x11, 0x11, 0x11}));
    // One byte more room than the chosen quality needs: it is kept, never raised.
    EXPECT_EQ(EncodeJpegWithin(library, noise, chosenSize).Quality, ChosenJpegQuality);
    // One byte too few costs exactly one step of quality: the search stops at the first setting
    // that fits.
    EXPECT_EQ(EncodeJpegWithin(library, noise, chosenSize - 1).Quality, ChosenJpegQuality - 1);
    EXPECT_EQ(EncodeJpegWithin(library, noise, 1'000'000'000).Quality, ChosenJpegQuality);
}

TEST_F(CorrectPhotoTest, SaysSoWhenEvenTheLowestQualityIsTooBig) {
    const VImage noise = Decode(test::MakeNoisyJpeg(390, 567, 8));
    // Empty bytes are how EncodeJpegWithin reports that nothing fits; CorrectPhoto turns that into
    // an empty Jpeg and a message.
    EXPECT_TRUE(EncodeJpegWithin(PhotoImageLibrary(), PixelsOf(noise), 500).Bytes.empty());
    const CorrectedPhoto corrected = CorrectPhoto(test::MakeJpeg(noise), 500);
    EXPECT_TRUE(corrected.Jpeg.empty());
    // The text names 1024KB although the limit passed here is 500 bytes: it does not follow the
    // argument.
    EXPECT_EQ(corrected.Problem, "无法压缩到1024KB以内");
}

TEST_F(CorrectPhotoTest, WritesBaselineJpegsWithoutMetadata) {
    const std::string sources[] = {
        test::MakeOrientedJpeg(test::GreyWithRedBar(640, 480, 0, 30), 6),
        qolt::test::MakeJpeg({.Width = 800, .Height = 900, .Progressive = true}),
        test::MakeCmykJpeg(500, 700),
    };
    for (const std::string& source : sources) {
        const CorrectedPhoto corrected = CorrectPhoto(source, 1048576);
        ASSERT_FALSE(corrected.Jpeg.empty()) << corrected.Problem;
        EXPECT_EQ(test::JpegFrameMarker(corrected.Jpeg), 0xC0);
        EXPECT_FALSE(test::HasMetadataSegment(corrected.Jpeg));
        EXPECT_EQ(corrected.Kind, "JPEG");
    }
}

TEST_F(CorrectPhotoTest, ACmykPhotoBecomesSrgbWithInkWhereInkWas) {
    const CorrectedPhoto corrected = CorrectPhoto(test::MakeCmykJpeg(390, 567), 1048576);
    ASSERT_FALSE(corrected.Jpeg.empty()) << corrected.Problem;
    const VImage out = Decode(corrected.Jpeg);
    ASSERT_EQ(out.bands(), 3);
    EXPECT_EQ(out.interpretation(), VIPS_INTERPRETATION_sRGB);
    // The two samples lie on either side of the middle, x = 195. Inks read the wrong way round
    // would swap light and dark and fail both checks.
    const double paper = out.extract_area(20, 200, 100, 100).avg();
    const double ink = out.extract_area(270, 200, 100, 100).avg();
    EXPECT_GT(paper, 220);
    EXPECT_LT(ink, 60);
}

TEST_F(CorrectPhotoTest, AGrayPhotoStaysGray) {
    const CorrectedPhoto corrected =
        CorrectPhoto(qolt::test::MakeJpeg({.Width = 480, .Height = 640, .Gray = true}), 1048576);
    ASSERT_FALSE(corrected.Jpeg.empty()) << corrected.Problem;
    EXPECT_EQ(Decode(corrected.Jpeg).bands(), 1);
}

TEST_F(CorrectPhotoTest, TransparentPixelsBecomeWhite) {
    // Every band is zero, so the hidden colour is black and alpha is fully clear. Dropping alpha
    // without blending onto white would give a black picture.
    VImage clear = VImage::black(390, 567, VImage::option()->set("bands", 4))
                       .cast(VIPS_FORMAT_UCHAR)
                       .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const CorrectedPhoto corrected = CorrectPhoto(test::MakePng(clear), 1048576);
    ASSERT_FALSE(corrected.Jpeg.empty()) << corrected.Problem;
    // Slightly below 255, to leave room for JPEG rounding.
    EXPECT_GT(Decode(corrected.Jpeg).min(), 250);
}

// The suffix picks the format. libvips allocates the buffer with GLib, so it is copied into the
// string and released with g_free.
std::string SavedAs(const VImage& image, const char* suffix) {
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(suffix, &buffer, &size);
    std::string bytes(static_cast<const char*>(buffer), size);
    g_free(buffer);
    return bytes;
}

TEST_F(CorrectPhotoTest, DecodesEveryAcceptedKind) {
    const VImage picture = test::GreyWithRedBar(480, 640, 0, 40);
    // HEIF as AVIF: the same loader as a phone's HEIC, and libx265 (which
    // would write HEIC) leaks under the leak checker.
    const std::pair<std::string, std::string> kinds[] = {
        {"TIFF", SavedAs(picture, ".tif")}, {"WebP", SavedAs(picture, ".webp")},
        {"GIF", SavedAs(picture, ".gif")},  {"BMP", test::MakeBmp(picture)},
        {"PNG", test::MakePng(picture)},    {"HEIF", SavedAs(picture, ".avif")},
    };
    for (const auto& [kind, bytes] : kinds) {
        const CorrectedPhoto corrected = CorrectPhoto(bytes, 1048576);
        ASSERT_FALSE(corrected.Jpeg.empty()) << kind << ": " << corrected.Problem;
        EXPECT_EQ(corrected.Kind, kind);
        const VImage out = Decode(corrected.Jpeg);
        EXPECT_EQ(out.width(), 390);
        EXPECT_EQ(out.height(), 567);
        // A 480x640 picture loses only its sides, so the 40-row bar stays at the top and shrinks
        // to about 35 rows. The 20 rows sampled lie well inside it.
        EXPECT_GT(out.extract_area(0, 0, 390, 20)[0].avg(), 200) << kind;
    }
}

// Each message marks a different stage of failure: unknown kind, damaged data, too small to crop,
// or an unsupported coding. SVG, PDF and PPM are refused as unknown although libvips has loaders
// for such formats.
TEST_F(CorrectPhotoTest, RefusesWhatIsNoPhotoAndSaysWhy) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text, not an image", "不是能识别的图像文件"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"390\" height=\"567\"/>",
         "不是能识别的图像文件"},
        {"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", "不是能识别的图像文件"},
        {"P6\n390 567\n255\n", "不是能识别的图像文件"},
        {"", "不是能识别的图像文件"},
        {qolt::test::MakeJpeg({.Width = 390, .Height = 567}).substr(0, 700),
         "图像数据已损坏，无法解码"},
        {test::MakePng(test::GreyWithRedBar(3, 2, 0, 1)), "图像太小，无法裁剪成390*567的比例"},
        // Not damaged, only codings the decoder does not read.
        {test::Make12BitJpeg(), "不支持这种JPEG编码"},
        {test::MakeLosslessJpeg(), "不支持这种JPEG编码"},
    };
    for (const auto& [bytes, problem] : cases) {
        const CorrectedPhoto corrected = CorrectPhoto(bytes, 1048576);
        EXPECT_TRUE(corrected.Jpeg.empty());
        EXPECT_EQ(corrected.Problem, problem) << bytes.substr(0, 20);
    }
}

struct TallShape {
    int Width, Height;
    // GoogleTest finds this by argument type and prints the shape in failures instead of its raw
    // bytes.
    friend void PrintTo(const TallShape& shape, std::ostream* out) {
        *out << shape.Width << "x" << shape.Height;
    }
};

// Width:height from 9:16 to 1:3, at the system's width and at a camera's.
class TallPhotoKeepsItsHead : public CorrectPhotoTest,
                              public ::testing::WithParamInterface<TallShape> {};

TEST_P(TallPhotoKeepsItsHead, AMarkerAtTheVeryTopIsWholeInTheCopy) {
    const auto [width, height] = GetParam();
    // The head's top: a bar starting a fiftieth of the height down, a
    // twenty-fifth high.
    const int markTop = (height + 49) / 50, markHeight = height / 25;
    const CorrectedPhoto corrected = CorrectPhoto(
        test::MakeJpeg(test::GreyWithRedBar(width, height, markTop, markHeight), 95), 1048576);
    ASSERT_FALSE(corrected.Jpeg.empty()) << corrected.Problem;
    const VImage out = Decode(corrected.Jpeg);
    ASSERT_EQ(out.width(), 390);
    ASSERT_EQ(out.height(), 567);
    // Every shape here is taller than the target, so the full width is kept and width alone fixes
    // the scale.
    const double scale = 390.0 / width;
    int redRows = 0, firstRed = -1;
    for (int y = 0; y < out.height(); ++y) {
        const VImage row = out.extract_area(0, y, out.width(), 1);
        // The thresholds leave room for JPEG error but reject grey rows, whose red and green are
        // alike.
        if (row[0].avg() > 190 && row[1].avg() < 70) {
            ++redRows;
            if (firstRed < 0) firstRed = y;
        }
    }
    // Two rows are allowed for the bar's edges, where scaling mixes red with grey. For 1200x3600,
    // 144 rows shrink to 46, so at least 44 must be red.
    EXPECT_GE(redRows, static_cast<int>(markHeight * scale) - 2);
    // Only a small margin above it went: it sits near the copy's top.
    EXPECT_LE(firstRed, static_cast<int>(markTop * scale) + 1);
    // With no red row at all firstRed stays -1, which would pass the check above.
    EXPECT_GE(firstRed, 0);
}

// The first five shapes are already 390 wide and are only cropped; the last three are scaled down
// as well.
INSTANTIATE_TEST_SUITE_P(Shapes, TallPhotoKeepsItsHead,
                         ::testing::Values(TallShape{390, 693}, TallShape{390, 780},
                                           TallShape{390, 897}, TallShape{390, 975},
                                           TallShape{390, 1170}, TallShape{1080, 1920},
                                           TallShape{1000, 2300}, TallShape{1200, 3600}),
                         [](const ::testing::TestParamInfo<TallShape>& info) {
                             // Test names may hold only letters, digits and underscores, hence the
                             // plain x between the numbers.
                             return std::to_string(info.param.Width) + "x" +
                                    std::to_string(info.param.Height);
                         });

}  // namespace
}  // namespace qolt
