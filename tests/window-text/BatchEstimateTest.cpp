#include <gtest/gtest.h>

#include "window-text/BatchEstimate.h"
#include "window-text/BatchProgressState.h"
#include "window-text/BatchProgressText.h"

namespace qolt::test {
namespace {

using std::chrono::seconds;

RunProgress Checking(uint64_t done, uint64_t total) {
    return RunProgress{RunPhase::Checking, done, total, done, total};
}

// Three sites of 100, 300 and 100 bytes: the first site's own pace gives the
// others' time, then the pace of the finished ones does.
TEST(BatchEstimateTest, TheSitesToComeAreTimedByTheBytesOfThoseDone) {
    const RunClock::time_point t0{};
    BatchEstimate estimate({100, 300, 100});
    estimate.StartSite(0, t0);
    EXPECT_EQ(estimate.Remaining(t0), std::nullopt);
    estimate.Update(Checking(50, 100), t0);
    // Half the check in 2 s: 2 s left of it, then pack and test at 4 s each,
    // so 12 s for 100 bytes; 400 bytes to come take 48 s more.
    EXPECT_EQ(estimate.Remaining(t0 + seconds(2)), seconds(10) + seconds(48));

    estimate.EndSite(t0 + seconds(20));  // the first site took 20 s, not 12
    estimate.StartSite(1, t0 + seconds(20));
    EXPECT_EQ(estimate.Remaining(t0 + seconds(20)), std::nullopt);
    estimate.Update(Checking(150, 300), t0 + seconds(20));
    // Its own 10 s of check, 20 s of pack and test, then 100 bytes at 0.2 s each.
    EXPECT_EQ(estimate.Remaining(t0 + seconds(30)), seconds(10) + seconds(40) + seconds(20));

    estimate.EndSite(t0 + seconds(80));
    estimate.StartSite(2, t0 + seconds(80));
    estimate.Update(Checking(50, 100), t0 + seconds(80));
    // The last site: its own estimate alone.
    EXPECT_EQ(estimate.Remaining(t0 + seconds(82)), seconds(10));
}

TEST(BatchEstimateTest, ProgressLineNamesTheSiteAndItsPlaceAndSanitisesTheName) {
    struct Case {
        size_t Site, SiteCount;
        const char* Name;
        RunProgress Run;
        std::optional<std::chrono::nanoseconds> Remaining;
        const char* Line;
    };
    const Case cases[] = {
        {1, 20, "第02考点", Checking(120, 500), seconds(90),
         "第 2 / 20 个考点（第02考点）：正在检查照片：120 / 500 个文件，剩余约 1 分 30 秒"},
        {0, 3, "a\x1b[2Jb\xe2\x80\xae", Checking(1, 2), std::nullopt,
         "第 1 / 3 个考点（a?[2Jb?）：正在检查照片：1 / 2 个文件，正在估算剩余时间"},
    };
    for (const Case& c : cases) {
        BatchProgress progress;
        progress.Site = c.Site;
        progress.SiteCount = c.SiteCount;
        progress.SiteName = c.Name;
        progress.Run = c.Run;
        EXPECT_EQ(BatchProgressLineText(progress, seconds(3), c.Remaining), c.Line);
    }
}

// What the window shows while the batch's progress arrives coalesced: a site
// never heard of is passed on the way, late news of an ended site changes nothing.
TEST(BatchEstimateTest, TheProgressLineFollowsTheSiteOfTheNewestProgress) {
    const RunClock::time_point t0{};
    std::vector<BatchSite> sites = {{"甲", "", 100}, {"乙", "", 100}, {"丙", "", 100}};
    BatchProgressState line(sites, t0);
    EXPECT_EQ(line.Text(t0), "第 1 / 3 个考点（甲）：正在检查照片：已用 0 秒");
    // The first site took 20 s and the window heard nothing of it.
    line.Update(BatchProgress{1, 3, "乙", Checking(50, 100)}, t0 + seconds(20));
    EXPECT_EQ(line.Site(), 1u);
    // Its own 2 s of check left, 4 s each for pack and test, then 100 bytes at 0.2 s each.
    EXPECT_EQ(line.Text(t0 + seconds(22)),
              "第 2 / 3 个考点（乙）：正在检查照片：50 / 100 个文件，剩余约 30 秒");
    EXPECT_EQ(line.Permille(), 500);
    line.Update(BatchProgress{0, 3, "甲", Checking(99, 100)}, t0 + seconds(22));
    line.StartSite(0, t0 + seconds(22));
    EXPECT_EQ(line.Site(), 1u);
    EXPECT_EQ(line.Permille(), 500);
    // Told of the last site before any of its progress came: a fresh line for it.
    line.StartSite(2, t0 + seconds(40));
    line.StartSite(7, t0 + seconds(40));
    EXPECT_EQ(line.Site(), 2u);
    EXPECT_EQ(line.Text(t0 + seconds(41)), "第 3 / 3 个考点（丙）：正在检查照片：已用 1 秒");
}

}  // namespace
}  // namespace qolt::test
