#include <gtest/gtest.h>

#include "check/ProportionRule.h"

namespace qolt {
namespace {

// Both sides of the band, at the reference width and away from it; the check
// and the fix both judge by this rule.
TEST(ProportionRule, TheBandOnBothSides) {
    struct Case {
        uint64_t Width, Height;
        uint64_t Scaled;
        bool Meets;
    };
    const Case cases[] = {
        {390, 557, 557, false}, {390, 558, 558, true},     {390, 567, 567, true},
        {390, 577, 577, true},  {390, 578, 578, false},    {780, 1134, 567, true},
        {480, 640, 520, false}, {640, 480, 292, false},    {391, 559, 557, false},
        {391, 560, 558, true},  {65535, 95282, 567, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaledHeight(c.Width, c.Height), c.Scaled) << c.Width << "x" << c.Height;
        EXPECT_EQ(MeetsProportion(c.Width, c.Height), c.Meets) << c.Width << "x" << c.Height;
    }
    EXPECT_FALSE(MeetsProportion(0, 567));
}

}  // namespace
}  // namespace qolt
