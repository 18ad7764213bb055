/*
 * Writes photos to a temporary folder, has them described, and checks the facts and the caption
 * made from them. DescribePhoto reads a path and fills in a PhotoFacts with measurements, a
 * thumbnail and, where decoding fails, a problem; PhotoFactsText then turns those facts alone into
 * the text shown. The size and proportion are those of the stored pixels, while the thumbnail is
 * turned upright, so several cases use photos stored on their side.
 */
#include <gtest/gtest.h>

#include "ColourProfiles.h"
#include "JpegFixtures.h"
#include "PhotoFixtures.h"
#include "TempDir.h"
#include "fix/DescribePhoto.h"

namespace qolt {
namespace {

// One file and the facts expected of it. A file that does not decode expects an empty Kind and a
// size of 0×0.
struct FactsCase {
    std::string Name;
    std::string Bytes;
    // The four answers are independent: a PNG can meet the proportion without being a JPEG, and an
    // empty file meets the size limit though it does not decode.
    bool Decodable, IsJpeg, MeetsProportion, MeetsSize;
    std::string Kind;
    uint32_t Width, Height;
};

TEST(DescribePhoto, SaysWhatTheCheckMeasuresAndWhatIsWrong) {
    test::TempDir dir;
    const FactsCase cases[] = {
        {"good.jpg", qolt::test::MakeJpeg({.Width = 390, .Height = 567}), true, true, true, true,
         "JPEG", 390, 567},
        {"wide.jpg", qolt::test::MakeJpeg({.Width = 480, .Height = 640}), true, true, false, true,
         "JPEG", 480, 640},
        {"png-named.jpg", test::MakePng(test::Grey(390, 567)), true, false, true, true, "PNG", 390,
         567},
        {"scan.bmp", test::MakeBmp(test::Grey(300, 400)), true, false, false, true, "BMP", 300,
         400},
        {"big.jpg", test::MakeNoisyJpeg(900, 1300, 3), true, true, true, false, "JPEG", 900, 1300},
        // Stored landscape: the check measures it so, whatever EXIF says.
        {"phone.jpg", test::MakeOrientedJpeg(test::Grey(567, 390), 6), true, true, false, true,
         "JPEG", 567, 390},
        {"broken.jpg", "text", false, false, false, true, "", 0, 0},
        {"empty.jpg", "", false, false, false, true, "", 0, 0},
    };
    for (const FactsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::WriteFile(dir.Str() + c.Name, c.Bytes);
        // The last argument is the longest side the thumbnail may have, in pixels.
        const PhotoFacts facts = DescribePhoto(dir.Str() + c.Name, 120);
        // Readable speaks of the file, not the picture: it holds even for the text and the empty
        // file.
        EXPECT_TRUE(facts.Readable);
        EXPECT_EQ(facts.Bytes, c.Bytes.size());
        EXPECT_EQ(facts.Decodable, c.Decodable) << facts.Problem;
        EXPECT_EQ(facts.IsJpeg, c.IsJpeg);
        EXPECT_EQ(facts.MeetsProportion, c.MeetsProportion);
        EXPECT_EQ(facts.MeetsSize, c.MeetsSize);
        EXPECT_EQ(facts.Kind, c.Kind);
        EXPECT_EQ(facts.Width, c.Width);
        EXPECT_EQ(facts.Height, c.Height);
        // A problem is given exactly when the photo does not decode; a wrong proportion or size
        // leaves it empty.
        EXPECT_EQ(facts.Problem.empty(), c.Decodable);
        if (c.Decodable) {
            // Both sides are checked, since a very narrow photo must not shrink to a side of 0.
            EXPECT_LE(std::max(facts.ThumbnailWidth, facts.ThumbnailHeight), 120u);
            EXPECT_GT(std::min(facts.ThumbnailWidth, facts.ThumbnailHeight), 0u);
            // Three bytes a pixel with no padding between rows; the index sums in the thumbnail
            // test below rely on this.
            EXPECT_EQ(facts.ThumbnailRgb.size(),
                      size_t{facts.ThumbnailWidth} * facts.ThumbnailHeight * 3);
        } else {
            EXPECT_TRUE(facts.ThumbnailRgb.empty());
        }
    }
}

// The popup beside the report says that a cut photo is incomplete.
TEST(DescribePhoto, ACutPhotoIsSaidToBeIncomplete) {
    test::TempDir dir;
    for (const qolt::test::CutPhoto& c : qolt::test::CutPhotos()) {
        SCOPED_TRACE(c.Name);
        test::WriteFile(dir.Str() + c.Name, c.Bytes);
        const PhotoFacts facts = DescribePhoto(dir.Str() + c.Name, 120);
        // Completeness is a fact of its own, and the caption must carry its sentence exactly when
        // that fact is false.
        EXPECT_EQ(facts.Complete, c.Passes);
        EXPECT_EQ(PhotoFactsText(facts).find("文件不完整（照片数据被截断）。") == std::string::npos,
                  c.Passes);
    }
}

TEST(DescribePhoto, TheThumbnailIsShownUprightAndInColour) {
    test::TempDir dir;
    // Red bar at the top as shown; stored on its side with orientation 6.
    const std::string path = dir.Str() + "phone.jpg";
    // The upright 300×400 picture is turned to 400×300 for storage; orientation 6 asks the viewer
    // to turn it a quarter clockwise, which undoes that.
    test::WriteFile(path,
                    test::MakeOrientedJpeg(test::GreyWithRedBar(300, 400, 0, 40).rot270(), 6));
    const PhotoFacts facts = DescribePhoto(path, 100);
    ASSERT_TRUE(facts.Decodable) << facts.Problem;
    EXPECT_EQ(facts.Orientation, 6);
    // The longer side, 400, shrinks to 100, so 300 becomes 75. Without the turn the two sides
    // would be swapped.
    EXPECT_EQ(facts.ThumbnailWidth, 75u);
    EXPECT_EQ(facts.ThumbnailHeight, 100u);
    // Row 2, column 37, in the middle of a 75-pixel row: near the top edge, where the red bar
    // belongs. Red must come first in each pixel, or the next two checks fail.
    const uint8_t* top = &facts.ThumbnailRgb[(2 * 75 + 37) * 3];
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[1], 70);
    // Row 50 is halfway down, well clear of the bar; the tolerance of 10 leaves room for JPEG loss
    // and scaling.
    const uint8_t* middle = &facts.ThumbnailRgb[(50 * 75 + 37) * 3];
    EXPECT_NEAR(middle[0], 128, 10);
}

// A phone's portrait is stored on its side with an EXIF orientation: the
// caption gives the size the check measures, and the one the upright thumbnail shows.
TEST(PhotoFactsText, AnOrientedPhotoGivesItsStoredSizeAndItsSizeAsShown) {
    test::TempDir dir;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string path = dir.Str() + "phone.jpg";
        test::WriteFile(path, test::MakeOrientedJpeg(test::Grey(567, 390), orientation));
        const PhotoFacts facts = DescribePhoto(path, 100);
        ASSERT_TRUE(facts.Decodable) << facts.Problem;
        // EXIF orientations 1 to 4 mirror or turn by half and keep width and height; 5 to 8 swap
        // them.
        const bool onItsSide = orientation >= 5;
        // The stored 567×390 is wider than tall, so the thumbnail is narrow only after a swap.
        EXPECT_EQ(facts.ThumbnailWidth < facts.ThumbnailHeight, onItsSide);
        const std::string text = PhotoFactsText(facts);
        EXPECT_TRUE(text.starts_with(onItsSide ? "JPEG 567×390 像素（转正后显示为 390×567），"
                                               : "JPEG 567×390 像素，"))
            << text;
        // Measured as stored, it is out of proportion either way.
        EXPECT_NE(text.find("比例不符。"), std::string::npos) << text;
    }
}

TEST(DescribePhoto, KilobytesFollowTheReportOverTheLimitAndRoundUpBelowIt) {
    test::TempDir dir;
    const std::string jpeg = qolt::test::MakeJpeg({.Width = 390, .Height = 567});
    // Over 1048576 bytes the count is the whole kilobytes plus one, so 2097152 gives 2049 and not
    // 2048. At or below the limit it is rounded up, and exactly 1048576 gives 1024. A 0 here means
    // that the loop works out the rounded value itself.
    const std::pair<size_t, uint64_t> cases[] = {
        {1048576, 1024}, {1048577, 1025}, {2097152, 2049}, {jpeg.size() + 1, 0}};
    for (const auto& [size, kilobytes] : cases) {
        const std::string path = dir.Str() + "p.jpg";
        test::WriteFile(path, qolt::test::PadToSize(jpeg, size));
        // A longest side of 0 asks for no thumbnail, and the other facts are still filled in.
        const PhotoFacts facts = DescribePhoto(path, 0);
        EXPECT_EQ(facts.KiloBytes, kilobytes ? kilobytes : (size + 1023) / 1024) << size;
        EXPECT_EQ(facts.MeetsSize, size <= 1048576);
        EXPECT_TRUE(facts.ThumbnailRgb.empty());
    }
}

TEST(DescribePhoto, SaysWhyAPhotoCannotBeShown) {
    test::TempDir dir;
    // The last case has sound image data but a profile that gives no way to convert its colours;
    // it counts as not decodable too, with a reason of its own.
    const std::pair<std::string, std::string> cases[] = {
        {"\xFF\xD8\xFF\xC0 no frame", "图像数据已损坏，无法解码"},
        {test::Make12BitJpeg(), "不支持这种JPEG编码"},
        {test::MakeLosslessJpeg(), "不支持这种JPEG编码"},
        {test::MakeJpegWithProfile(test::Grey(390, 567), test::MakeRgbProfileWithoutInput()),
         "无法转换照片的颜色"},
    };
    for (const auto& [bytes, problem] : cases) {
        SCOPED_TRACE(problem);
        test::WriteFile(dir.Str() + "p.jpg", bytes);
        const PhotoFacts facts = DescribePhoto(dir.Str() + "p.jpg", 100);
        EXPECT_FALSE(facts.Decodable);
        EXPECT_EQ(facts.Problem, problem);
        EXPECT_TRUE(facts.ThumbnailRgb.empty());
    }
}

TEST(DescribePhoto, AMissingFileCannotBeRead) {
    const PhotoFacts facts = DescribePhoto("/nonexistent/p.jpg", 100);
    EXPECT_FALSE(facts.Readable);
    EXPECT_EQ(facts.Problem, "无法读取文件");
    // For a file that cannot be read the caption is the problem alone, without sizes or
    // requirements.
    EXPECT_EQ(PhotoFactsText(facts), "无法读取文件");
}

TEST(PhotoFactsText, SaysTheSizeAndWhatIsWrongThenWhatIsNeeded) {
    // Filled in by hand, so the wording is tested without a file or a decoder. The fields not set
    // here keep their defaults.
    PhotoFacts facts;
    facts.Readable = true;
    facts.Decodable = true;
    facts.Kind = "PNG";
    facts.Width = 480;
    facts.Height = 640;
    facts.KiloBytes = 35;
    facts.MeetsSize = true;
    EXPECT_EQ(PhotoFactsText(facts),
              "PNG 480×640 像素，35 KB。不是系统能识别的JPG、JPEG文件。比例不符。"
              "系统需要：JPG、JPEG文件，宽*高 390*567 的比例，不超过 1024 KB。");
    // Once the kind and the proportion fit, both complaints must go, while the sentence on what
    // the system needs stays.
    facts.IsJpeg = true;
    facts.MeetsProportion = true;
    facts.Kind = "JPEG";
    facts.Width = 390;
    facts.Height = 567;
    EXPECT_EQ(PhotoFactsText(facts),
              "JPEG 390×567 像素，35 KB。系统需要：JPG、JPEG文件，宽*高 390*567 的比例，不超过 "
              "1024 KB。");
}

}  // namespace
}  // namespace qolt
