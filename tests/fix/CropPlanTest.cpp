#include <gtest/gtest.h>

#include "check/ProportionRule.h"
#include "fix/CropPlan.h"

namespace qolt {
namespace {

struct PlanCase {
    uint32_t Width, Height;
    PixelRect Keep;
    uint32_t OutWidth, OutHeight;
};

class CropPlanCases : public ::testing::TestWithParam<PlanCase> {};

TEST_P(CropPlanCases, KeepsTheExpectedPartAndScalesToTheExpectedSize) {
    const PlanCase& c = GetParam();
    const auto plan = PlanCrop(c.Width, c.Height);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->Keep, c.Keep);
    EXPECT_EQ(plan->OutWidth, c.OutWidth);
    EXPECT_EQ(plan->OutHeight, c.OutHeight);
    EXPECT_TRUE(MeetsProportion(plan->OutWidth, plan->OutHeight));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CropPlanCases,
    ::testing::Values(
        // In the band already, at its edges: kept whole, never scaled up.
        PlanCase{390, 558, {0, 0, 390, 558}, 390, 558},
        PlanCase{390, 577, {0, 0, 390, 577}, 390, 577},
        PlanCase{200, 291, {0, 0, 200, 291}, 200, 291},
        // Just outside: cut to 390:567.
        PlanCase{390, 557, {3, 0, 383, 557}, 383, 557},
        PlanCase{390, 578, {0, 2, 390, 567}, 390, 567},
        // Too wide: both sides lose the same.
        PlanCase{480, 640, {20, 0, 440, 640}, 390, 567},
        PlanCase{640, 480, {155, 0, 330, 480}, 330, 480},
        // Too tall: a fifth of the excess from the top while that is a small
        // margin, at most a fiftieth of the kept height; the rest from the bottom.
        PlanCase{390, 600, {0, 6, 390, 567}, 390, 567},
        PlanCase{390, 1000, {0, 11, 390, 567}, 390, 567},
        PlanCase{3000, 5000, {0, 87, 3000, 4362}, 390, 567},
        // In the band but large: only scaled down.
        PlanCase{780, 1134, {0, 0, 780, 1134}, 390, 567},
        PlanCase{780, 1150, {0, 0, 780, 1150}, 390, 575},
        // A phone photo, shown upright.
        PlanCase{3024, 4032, {125, 0, 2773, 4032}, 390, 567},
        // Cut to 481x700, a hair taller than 390:567, then scaled to exactly 390x567.
        PlanCase{500, 700, {9, 0, 481, 700}, 390, 567}),
    [](const ::testing::TestParamInfo<PlanCase>& info) {
        return std::to_string(info.param.Width) + "x" + std::to_string(info.param.Height);
    });

TEST(CropPlan, EveryPlannedCropLiesInsideThePhotoAndMeetsTheBand) {
    for (uint32_t width = 20; width <= 1200; width += 7) {
        // From 42 rows up some width always meets the band.
        for (uint32_t height = 42; height <= 1800; height += 11) {
            const auto plan = PlanCrop(width, height);
            ASSERT_TRUE(plan) << width << "x" << height;
            const PixelRect& keep = plan->Keep;
            EXPECT_LE(keep.X + keep.Width, width);
            EXPECT_LE(keep.Y + keep.Height, height);
            EXPECT_TRUE(MeetsProportion(keep.Width, keep.Height)) << width << "x" << height;
            EXPECT_TRUE(MeetsProportion(plan->OutWidth, plan->OutHeight));
            EXPECT_LE(plan->OutWidth, std::min<uint32_t>(keep.Width, 390));
            EXPECT_LE(plan->OutHeight, keep.Height);
            // Only one direction is ever cut, and sideways evenly.
            EXPECT_TRUE(keep.Width == width || keep.Height == height);
            EXPECT_LE(width - keep.Width - 2 * keep.X, 1u);
            // Never more than a small margin off the top.
            EXPECT_LE(keep.Y, keep.Height / 50) << width << "x" << height;
        }
    }
}

TEST(CropPlan, ATinyPhotoThatNoCropCanBringIntoTheBandHasNoPlan) {
    EXPECT_FALSE(PlanCrop(1, 1));
    EXPECT_FALSE(PlanCrop(10, 1));
    EXPECT_FALSE(PlanCrop(0, 100));
    EXPECT_FALSE(PlanCrop(100, 0));
}

}  // namespace
}  // namespace qolt
