/*
 * Checks that a rectangle chosen on the upright picture can be cut from the stored, still unturned
 * pixels with the same result. One path turns the whole picture and then cuts; the other cuts at
 * what StoredRect returns and then turns, and the two must match exactly. A second test covers
 * orientation values just outside 1 to 8.
 */
#include <gtest/gtest.h>

#include <vips/vips8>

#include "fix/Orientation.h"
#include "fix/VipsPhotoLoading.h"

namespace qolt {
namespace {

using vips::VImage;

// Each pixel holds its own stored coordinates, so any mix-up shows.
VImage Coordinates(int width, int height, int orientation) {
    VImage image = VImage::xyz(width, height);
    image.set(VIPS_META_ORIENTATION, orientation);
    return image;
}

class StoredRectOrientations : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { StartImageLibrary(); }
};

TEST_P(StoredRectOrientations, CuttingBeforeTurningGivesWhatCuttingAfterTurningGives) {
    const int orientation = GetParam();
    const int width = 37, height = 23;
    const VImage stored = Coordinates(width, height, orientation);
    const VImage shown = stored.autorot();
    // The sides differ, so a shown width of 23 can only mean that the turn swapped them.
    ASSERT_EQ(OrientationSwapsSides(orientation), shown.width() == height);

    const PixelRect rects[] = {{0, 0, 5, 7}, {3, 2, 9, 4}, {1, 0, 1, 1}};
    for (PixelRect rect : rects) {
        // Fit the rectangle to whichever way round the shown picture is.
        rect.Width = std::min<uint32_t>(rect.Width, shown.width() - rect.X);
        rect.Height = std::min<uint32_t>(rect.Height, shown.height() - rect.Y);
        const VImage expected = shown.extract_area(rect.X, rect.Y, rect.Width, rect.Height);
        // With orientation 6, a quarter turn clockwise, {3, 2, 9, 4} on the 23x37 shown picture
        // has to come from {2, 11, 4, 9} in the 37x23 stored one.
        const PixelRect cut = StoredRect(rect, width, height, orientation);
        ASSERT_LE(cut.X + cut.Width, static_cast<uint32_t>(width));
        ASSERT_LE(cut.Y + cut.Height, static_cast<uint32_t>(height));
        // extract_area carries the orientation tag along, so autorot turns the piece just as it
        // turned the whole.
        VImage turned = stored.extract_area(cut.X, cut.Y, cut.Width, cut.Height).autorot();
        ASSERT_EQ(turned.width(), expected.width());
        ASSERT_EQ(turned.height(), expected.height());
        EXPECT_EQ((turned - expected).abs().max(), 0.0)
            << "orientation " << orientation << " rect " << rect.X << "," << rect.Y;
    }
}

INSTANTIATE_TEST_SUITE_P(AllEight, StoredRectOrientations, ::testing::Range(1, 9));

TEST(StoredRect, AnUnknownOrientationIsTakenAsUpright) {
    const PixelRect rect{1, 2, 3, 4};
    EXPECT_EQ(StoredRect(rect, 10, 10, 0), rect);
    EXPECT_EQ(StoredRect(rect, 10, 10, 9), rect);
    EXPECT_FALSE(OrientationSwapsSides(0));
    EXPECT_FALSE(OrientationSwapsSides(4));
    EXPECT_TRUE(OrientationSwapsSides(5));
    EXPECT_TRUE(OrientationSwapsSides(8));
}

}  // namespace
}  // namespace qolt
