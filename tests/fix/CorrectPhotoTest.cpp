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
    void SetUp() override { StartImageLibrary(); }
};

TEST_F(CorrectPhotoTest, EncodesAtTheHighestQualityThatFitsTheLimit) {
    const VImage noise = Decode(test::MakeNoisyJpeg(390, 567, 7));
    for (const uint64_t limit : {40'000u, 120'000u}) {
        const EncodedJpeg encoded = EncodeJpegWithin(PhotoImageLibrary(), PixelsOf(noise), limit);
        ASSERT_FALSE(encoded.Bytes.empty());
        EXPECT_LE(encoded.Bytes.size(), limit);
        ASSERT_GT(encoded.Quality, 1);
        ASSERT_LT(encoded.Quality, 100);
        EXPECT_EQ(PhotoImageLibrary().EncodeJpeg(PixelsOf(noise), encoded.Quality), encoded.Bytes);
        // One step up would not have fitted.
        EXPECT_GT(PhotoImageLibrary().EncodeJpeg(PixelsOf(noise), encoded.Quality + 1).size(),
                  limit);
        EXPECT_EQ(test::JpegFrameMarker(encoded.Bytes), 0xC0);
    }
}

TEST_F(CorrectPhotoTest, QualityIsAHundredWhenThatFits) {
    const VImage picture = test::GreyWithRedBar(390, 567, 10, 20);
    const EncodedJpeg encoded = EncodeJpegWithin(PhotoImageLibrary(), PixelsOf(picture), 1048576);
    EXPECT_EQ(encoded.Quality, 100);
}

TEST_F(CorrectPhotoTest, SaysSoWhenEvenTheLowestQualityIsTooBig) {
    const VImage noise = Decode(test::MakeNoisyJpeg(390, 567, 8));
    EXPECT_TRUE(EncodeJpegWithin(PhotoImageLibrary(), PixelsOf(noise), 500).Bytes.empty());
    const CorrectedPhoto corrected = CorrectPhoto(test::MakeJpeg(noise), 500);
    EXPECT_TRUE(corrected.Jpeg.empty());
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
    VImage clear = VImage::black(390, 567, VImage::option()->set("bands", 4))
                       .cast(VIPS_FORMAT_UCHAR)
                       .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const CorrectedPhoto corrected = CorrectPhoto(test::MakePng(clear), 1048576);
    ASSERT_FALSE(corrected.Jpeg.empty()) << corrected.Problem;
    EXPECT_GT(Decode(corrected.Jpeg).min(), 250);
}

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
        EXPECT_GT(out.extract_area(0, 0, 390, 20)[0].avg(), 200) << kind;
    }
}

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
    };
    for (const auto& [bytes, problem] : cases) {
        const CorrectedPhoto corrected = CorrectPhoto(bytes, 1048576);
        EXPECT_TRUE(corrected.Jpeg.empty());
        EXPECT_EQ(corrected.Problem, problem) << bytes.substr(0, 20);
    }
}

}  // namespace
}  // namespace qolt
