#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "window-text/FillPace.h"

namespace qolt {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

struct PaceCase {
    const char* Name;
    std::vector<std::pair<size_t, microseconds>> Slices;  // lines added, time taken
    size_t NextLines;
};

// Target 10 ms, between 100 and 2000 lines a slice.
const std::vector<PaceCase> Cases = {
    {"the first slice is the smallest", {}, 100},
    {"as many lines as fit in the target", {{500, microseconds(2500)}}, 2000},
    {"a steady 10 µs a line", {{100, milliseconds(1)}, {1000, milliseconds(10)}}, 1000},
    {"never more than the most", {{1000, microseconds(100)}}, 2000},
    {"never fewer than the fewest", {{100, milliseconds(100)}}, 100},
    {"a slow slice counts at once", {{1000, milliseconds(2)}, {1000, milliseconds(20)}}, 500},
    // 20 µs a line, then 4: the estimate moves half way, to 12.
    {"a fast slice counts by half", {{500, milliseconds(10)}, {500, milliseconds(2)}}, 833},
    {"a slice that added nothing says nothing",
     {{500, milliseconds(10)}, {0, milliseconds(50)}},
     500},
};

TEST(FillPaceTest, SizesTheNextSliceByTheTimeSlicesTook) {
    for (const PaceCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        FillPace pace(milliseconds(10), 100, 2000);
        for (const auto& [lines, time] : c.Slices) pace.Took(lines, time);
        EXPECT_EQ(pace.Lines(), c.NextLines);
    }
}

// A machine that turns slow mid-way gets slices that fit the target again.
TEST(FillPaceTest, FollowsAMachineThatSlowsDown) {
    FillPace pace(milliseconds(10), 100, 2000);
    microseconds perLine(2);
    for (int slice = 0; slice < 20; ++slice) {
        if (slice == 10) perLine = microseconds(40);
        const size_t lines = pace.Lines();
        pace.Took(lines, perLine * static_cast<long>(lines));
    }
    EXPECT_EQ(pace.Lines(), 250u);
}

}  // namespace
}  // namespace qolt
