/*
 * Each shape is encoded by MakeJpeg and decoded from memory by Decode, and the test compares the
 * result with the shape asked for. Size and channel count are checked first, because the pixel
 * offsets that follow depend on them. Two samples of the middle row then stand for the gradient,
 * with margins that leave room for lossy coding.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "JpegFixtures.h"

namespace qolt {
namespace {

// This tests the headers at compile time; the linked library compares its own version when
// jpeg_create_decompress runs.
static_assert(JPEG_LIB_VERSION == 62, "the checks read headers through libjpeg's API 62");

struct Decoded {
    int Width = 0;
    int Height = 0;
    int Components = 0;
    std::vector<unsigned char> Pixels;
};

// The standard error manager exits the process on a fatal error, so the bytes must be a JPEG that
// libjpeg can decode.
Decoded Decode(const std::string& jpeg) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
    Decoded out;
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
        jpeg_start_decompress(&cinfo);
        out.Width = static_cast<int>(cinfo.output_width);
        out.Height = static_cast<int>(cinfo.output_height);
        out.Components = cinfo.output_components;
        const size_t stride = static_cast<size_t>(out.Width) * out.Components;
        // Rows are packed without padding: 390x567 in three components gives a stride of 1170 and
        // 663390 bytes in all.
        out.Pixels.resize(stride * out.Height);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = out.Pixels.data() + stride * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// The library built for Windows from Debian's source both writes and reads
// what the Linux one does: the fixtures' shapes come back with their gradient.
TEST(LibjpegForWindows, FixturesDecodeToTheirShapeAndGradient) {
    const test::JpegSpec shapes[] = {
        {390, 567, false, 75, false, 0},
        {390, 567, true, 90, false, 0},
        {100, 40, false, 75, true, 0},
        {64, 64, false, 50, false, 2},
    };
    for (const test::JpegSpec& shape : shapes) {
        const std::string jpeg = test::MakeJpeg(shape);
        ASSERT_GE(jpeg.size(), 4u);
        EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
        const Decoded d = Decode(jpeg);
        ASSERT_EQ(d.Width, shape.Width);
        ASSERT_EQ(d.Height, shape.Height);
        ASSERT_EQ(d.Components, shape.Gray ? 1 : 3);
        // The first channel runs from black at the left to full at the right.
        const size_t stride = static_cast<size_t>(d.Width) * d.Components;
        // For 390x567 this is row 283, starting at 331110; its last pixel's first channel lies
        // 1167 bytes further on.
        const size_t middle = stride * (d.Height / 2);
        EXPECT_LT(d.Pixels[middle], 40) << shape.Width << "x" << shape.Height;
        EXPECT_GT(d.Pixels[middle + stride - d.Components], 215)
            << shape.Width << "x" << shape.Height;
    }
}

}  // namespace
}  // namespace qolt
