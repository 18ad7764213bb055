/*
 * Holds UprightPixels and JpegExifOrientation against libvips for the eight EXIF orientations,
 * then tries the marker functions on handmade and shortened streams. The parameterised tests share
 * a fixture that starts libvips and supplies the orientation number. The JpegMarkers tests do
 * without it and state the expected answers themselves.
 */
#include <gtest/gtest.h>

#include <vips/vips8>

#include "JpegFixtures.h"
#include "PhotoFixtures.h"
#include "fix/JpegMarkers.h"
#include "fix/UprightPixels.h"
#include "fix/VipsPhotoLoading.h"

namespace qolt {
namespace {

using vips::VImage;

// The parameter is the EXIF orientation under test.
class PortableOrientation : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { StartImageLibrary(); }
};

// The turning that the Windows edition does itself must be libvips' autorot,
// pixel for pixel: every pixel holds its own stored coordinates.
TEST_P(PortableOrientation, UprightPixelsTurnAsLibvipsDoes) {
    const int orientation = GetParam();
    // xyz gives each pixel its x and y as two bands. Both sides are below 256, so the cast to 8
    // bits loses nothing, and unequal sides reveal a missing swap of width and height.
    VImage stored = VImage::xyz(37, 23).cast(VIPS_FORMAT_UCHAR);
    // The third band is x xor y: the pixel at (5, 3) holds 5, 3, 6.
    stored = stored.bandjoin(stored[0] ^ stored[1]);  // three channels
    // autorot takes the orientation from this metadata field, while UprightPixels gets it as an
    // argument.
    stored.set(VIPS_META_ORIENTATION, orientation);
    const PhotoPixels turned = UprightPixels(test::PixelsOf(stored), orientation);
    const PhotoPixels expected = test::PixelsOf(stored.autorot());
    EXPECT_EQ(turned.Width, expected.Width);
    EXPECT_EQ(turned.Height, expected.Height);
    EXPECT_EQ(turned.Channels, 3);
    EXPECT_TRUE(turned.Bytes == expected.Bytes) << "orientation " << orientation;
}

// The EXIF segment as libvips writes it, read back without libvips.
TEST_P(PortableOrientation, ExifOrientationIsReadAsLibvipsWroteIt) {
    const int orientation = GetParam();
    const std::string jpeg = test::MakeOrientedJpeg(test::Grey(40, 30), orientation);
    EXPECT_EQ(JpegExifOrientation(jpeg), orientation);
    EXPECT_EQ(test::Decode(jpeg).get_int(VIPS_META_ORIENTATION), orientation);
}

// Range leaves out its end, so this runs 1 to 8.
INSTANTIATE_TEST_SUITE_P(AllEight, PortableOrientation, ::testing::Range(1, 9));

TEST(JpegMarkers, StreamsWithoutAReadableOrientationCountAsUpright) {
    const std::string plain = qolt::test::MakeJpeg({.Width = 20, .Height = 20});
    // The lengths 8 and 28 are spelled out because the EXIF bytes contain zeros, and a std::string
    // made from the bare literal would stop at the first one. In the last case the big-endian TIFF
    // entry has tag 0x0112, type SHORT, count 1 and value 9, one past the highest orientation.
    const struct {
        const char* What;
        std::string Bytes;
    } cases[] = {
        {"no EXIF", plain},
        {"not a JPEG", "PNG\r\n and more"},
        {"EXIF without TIFF header", qolt::test::WithApp1(plain, std::string("Exif\0\0XX", 8))},
        {"orientation out of range",
         qolt::test::WithApp1(plain, std::string("Exif\0\0MM\0*\0\0\0\x08\0\x01"
                                                 "\x01\x12\0\x03\0\0\0\x01\0\x09\0\0",
                                                 28))},
    };
    for (const auto& c : cases) EXPECT_EQ(JpegExifOrientation(c.Bytes), 1) << c.What;
    // The same bytes with 6 in place of 9 are read, so the fallback to 1 above comes from the
    // value and not from how the segment is built.
    EXPECT_EQ(JpegExifOrientation(
                  qolt::test::WithApp1(plain, std::string("Exif\0\0MM\0*\0\0\0\x08\0\x01"
                                                          "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0",
                                                          28))),
              6);
}

TEST(JpegMarkers, AStreamCutShortDoesNotReachItsEnd) {
    const std::string whole = qolt::test::MakeJpeg({.Width = 64, .Height = 64});
    EXPECT_TRUE(JpegReachesItsEnd(whole));
    // Bytes after the end of the image do not count against the stream.
    EXPECT_TRUE(JpegReachesItsEnd(whole + "trailing bytes a camera added"));
    // A JPEG closes with the two-byte EOI marker, FF D9, so losing two bytes is enough to make it
    // incomplete.
    EXPECT_FALSE(JpegReachesItsEnd(whole.substr(0, whole.size() - 2)));
    EXPECT_FALSE(JpegReachesItsEnd(whole.substr(0, whole.size() / 2)));
    EXPECT_FALSE(JpegReachesItsEnd(qolt::test::TruncateAfterFirstScanHeader(whole)));
    EXPECT_FALSE(JpegReachesItsEnd("not a JPEG at all"));
}

}  // namespace
}  // namespace qolt
