/*
 * Holds the wording of durations to fixed texts, from seconds through minutes to hours, with a
 * part of a second rounded up and negative values shown as zero.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "run-model/DurationText.h"

namespace qolt {
namespace {

using namespace std::chrono_literals;

TEST(DurationText, SecondsMinutesAndHours) {
    // From an hour on the seconds are dropped: 3725s is 1 h 2 min 5 s and reads "1 小时 02 分".
    const std::pair<std::chrono::seconds, const char*> cases[] = {
        {0s, "0 秒"},
        {59s, "59 秒"},
        {60s, "1 分 00 秒"},
        {125s, "2 分 05 秒"},
        {3599s, "59 分 59 秒"},
        {3600s, "1 小时 00 分"},
        {3725s, "1 小时 02 分"},
        {100h, "100 小时 00 分"},
        {-3s, "0 秒"},
    };
    for (const auto& [duration, text] : cases) EXPECT_EQ(DurationText(duration), text) << text;
}

TEST(DurationText, APartOfASecondCountsAsAWholeOne) {
    // Rounding comes before the split into units: 59999ms becomes 60s, hence one minute.
    const std::pair<std::chrono::nanoseconds, const char*> cases[] = {
        {0ns, "0 秒"},  {1ms, "1 秒"},           {24001ms, "25 秒"},
        {59s, "59 秒"}, {59999ms, "1 分 00 秒"}, {-5s, "0 秒"},
    };
    for (const auto& [duration, text] : cases) EXPECT_EQ(DurationText(duration), text) << text;
}

}  // namespace
}  // namespace qolt
