/*
 * Checks the wording, the bar value and the time estimate shown while a run checks, packs and
 * tests photos. The two builders make the progress snapshots that both halves of the tests use.
 * The text and permille functions depend on their arguments alone, so tables of cases cover them.
 * The estimate keeps state: it needs a start, then updates in time order, and is asked for the
 * time left or spent at a given moment. Those tests pass their own time points, so no test waits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "window-text/ProgressText.h"
#include "window-text/RunEstimate.h"

namespace qolt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Leaves the phase at its default, which the expected texts below read as the photo check. Files
// are then the unit, and the byte amounts are not set.
RunProgress Checking(uint64_t done, uint64_t total) {
    RunProgress p;
    p.FilesDone = done;
    p.FilesTotal = total;
    return p;
}

RunProgress Bytes(RunPhase phase, uint64_t done, uint64_t total) {
    RunProgress p;
    p.Phase = phase;
    p.FilesDone = p.FilesTotal = 3000;  // left over from the check; not the unit now
    p.BytesDone = done;
    p.BytesTotal = total;
    return p;
}

// The total alone picks the unit, so the done amount never switches units during a run: 512 of
// 1024 is 0.5 KB, not 512 bytes. The switch is at exactly 1024, not at the rounded figure, so
// 1048575 still shows as 1024.0 KB. KB and MB have one decimal and GB has two.
TEST(BytesText, BothAmountsInTheTotalsUnit) {
    struct Case {
        uint64_t Done, Total;
        std::string Text;
    };
    for (const Case& c : std::vector<Case>{{0, 0, "0 / 0 字节"},
                                           {512, 1023, "512 / 1023 字节"},
                                           {512, 1024, "0.5 / 1.0 KB"},
                                           {1536, 1048575, "1.5 / 1024.0 KB"},
                                           {1572864, 629145600, "1.5 / 600.0 MB"},
                                           {0, 1073741824, "0.00 / 1.00 GB"},
                                           {1073741824, 3221225472, "1.00 / 3.00 GB"}})
        EXPECT_EQ(BytesText(c.Done, c.Total), c.Text) << c.Text;
}

// Without a total the line falls back to the time spent, and with a total but no estimate it says
// that one is being made. A full check count changes to the wait for the pack. A time of 300 ms
// shows as 1 second rather than 0, and 61 s pads its seconds to 1 分 01 秒.
TEST(ProgressLineText, CountAndTimeLeftPerPhaseOrTheTimeSoFarWithoutTotals) {
    struct Case {
        RunProgress Progress;
        std::chrono::nanoseconds Elapsed;
        std::optional<std::chrono::nanoseconds> Remaining;
        std::string Text;
    };
    for (const Case& c : std::vector<Case>{
             {Checking(120, 3000), seconds(2), seconds(25),
              "正在检查照片：120 / 3000 个文件，剩余约 25 秒"},
             {Checking(0, 3000), seconds(0), std::nullopt,
              "正在检查照片：0 / 3000 个文件，正在估算剩余时间"},
             {Checking(0, 0), milliseconds(300), std::nullopt, "正在检查照片：已用 1 秒"},
             {Checking(3000, 3000), seconds(4), std::nullopt,
              "照片已全部检查，正在压包并测试：已用 4 秒"},
             {Bytes(RunPhase::Packing, 1572864, 629145600), seconds(3), seconds(70),
              "正在压包：1.5 / 600.0 MB，剩余约 1 分 10 秒"},
             {Bytes(RunPhase::Packing, 0, 0), seconds(12), std::nullopt, "正在压包：已用 12 秒"},
             {Bytes(RunPhase::Testing, 314572800, 629145600), seconds(5), seconds(5),
              "正在测试压缩包：300.0 / 600.0 MB，剩余约 5 秒"},
             {Bytes(RunPhase::Testing, 0, 0), seconds(61), std::nullopt,
              "正在测试压缩包：已用 1 分 01 秒"},
         })
        EXPECT_EQ(ProgressLineText(c.Progress, c.Elapsed, c.Remaining), c.Text) << c.Text;
}

// Results are cut, not rounded up: 1 of 3 gives 333. A test that reads past its total, 1200 of
// 1000, is held at 1000 so the bar stays in range. The last amounts, 2^40 of 2^41, do not fit 32
// bits and must still give 500.
TEST(ProgressPermille, FromThePhasesOwnUnitAndNoneWithoutTotals) {
    EXPECT_EQ(ProgressPermille(Checking(0, 4)), 0);
    EXPECT_EQ(ProgressPermille(Checking(1, 4)), 250);
    EXPECT_EQ(ProgressPermille(Checking(3, 4)), 750);
    EXPECT_EQ(ProgressPermille(Checking(4, 4)), std::nullopt);  // what follows is not counted
    // The flush after the archiver's last byte is not measured: a busy bar.
    EXPECT_EQ(ProgressPermille(Bytes(RunPhase::Packing, 1000, 1000)), std::nullopt);
    EXPECT_EQ(ProgressPermille(Bytes(RunPhase::Packing, 999, 1000)), 999);
    EXPECT_EQ(ProgressPermille(Bytes(RunPhase::Testing, 1000, 1000)), 1000);
    EXPECT_EQ(ProgressPermille(Bytes(RunPhase::Testing, 1200, 1000)), 1000);
    EXPECT_EQ(ProgressPermille(Checking(0, 0)), std::nullopt);
    EXPECT_EQ(ProgressPermille(Bytes(RunPhase::Packing, 1, 3)), 333);
    EXPECT_EQ(ProgressPermille(Bytes(RunPhase::Packing, 0, 0)), std::nullopt);
    EXPECT_EQ(ProgressPermille(Bytes(RunPhase::Testing, uint64_t{1} << 40, uint64_t{1} << 41)),
              500);
}

class RunEstimateTest : public ::testing::Test {
  protected:
    // Turns an offset from the start of the run into a time point, so the expected durations can
    // be read straight from the test.
    RunClock::time_point At(milliseconds offset) const { return Start + offset; }
    const RunClock::time_point Start = RunClock::time_point() + seconds(1000);
    RunEstimate estimate;
};

// At 5 s, 25 of 100 files are done, so the check needs 20 s in all and has 15 s left. The pack and
// the test are each taken to last 20 s as well: 15 + 20 + 20 = 55. The phase time counts from
// Start here, not from the first update at 10 ms.
TEST_F(RunEstimateTest, TimeLeftFollowsThePaceSoFar) {
    estimate.Start(Start);
    estimate.Update(Checking(0, 100), At(milliseconds(10)));
    EXPECT_EQ(estimate.Remaining(At(seconds(2))), std::nullopt);  // nothing done yet
    estimate.Update(Checking(10, 100), At(milliseconds(500)));
    EXPECT_EQ(estimate.Remaining(At(milliseconds(900))), std::nullopt);  // too early to judge
    estimate.Update(Checking(25, 100), At(seconds(5)));
    // The check's 15 s, then the pack and the test at its pace.
    EXPECT_EQ(estimate.Remaining(At(seconds(5))), seconds(55));
    EXPECT_EQ(estimate.PhaseElapsed(At(seconds(5))), seconds(5));
    estimate.Update(Checking(99, 100), At(seconds(19)));
    estimate.Update(Checking(100, 100), At(seconds(20)));
    // The wait after the check is timed from the last file on, without an estimate.
    EXPECT_EQ(estimate.Remaining(At(seconds(25))), std::nullopt);
    EXPECT_EQ(estimate.PhaseElapsed(At(seconds(25))), seconds(5));
}

// The amounts are unsigned, so a plain 1000 - 1500 would wrap to a huge remainder. The estimate
// must stay at zero instead.
TEST_F(RunEstimateTest, AToolThatOvershootsItsTotalHasNothingLeft) {
    estimate.Start(Start);
    estimate.Update(Bytes(RunPhase::Testing, 0, 1000), At(seconds(1)));
    estimate.Update(Bytes(RunPhase::Testing, 1000, 1000), At(seconds(3)));
    EXPECT_EQ(estimate.Remaining(At(seconds(3))), seconds(0));
    estimate.Update(Bytes(RunPhase::Testing, 1500, 1000), At(seconds(4)));
    EXPECT_EQ(estimate.Remaining(At(seconds(4))), seconds(0));
}

// The pack's clock starts at its first update, at 40 s. A quarter is done by 42 s, so the whole
// takes 8 s: 6 s left plus 8 s for the test gives 14. Timing from the run's start would count the
// 30 s check and the wait into the pace.
TEST_F(RunEstimateTest, EachPhaseIsTimedFromItsOwnStart) {
    estimate.Start(Start);
    estimate.Update(Checking(99, 100), At(seconds(29)));
    estimate.Update(Checking(100, 100), At(seconds(30)));
    estimate.Update(Bytes(RunPhase::Packing, 0, 1000), At(seconds(40)));
    EXPECT_EQ(estimate.PhaseElapsed(At(seconds(41))), seconds(1));
    estimate.Update(Bytes(RunPhase::Packing, 250, 1000), At(seconds(42)));
    // The pack's 6 s, then the test at its pace.
    EXPECT_EQ(estimate.Remaining(At(seconds(42))), seconds(14));
    estimate.Update(Bytes(RunPhase::Testing, 0, 0), At(seconds(50)));
    EXPECT_EQ(estimate.PhaseElapsed(At(seconds(62))), seconds(12));
    EXPECT_EQ(estimate.Remaining(At(seconds(62))), std::nullopt);  // no totals
    EXPECT_EQ(estimate.Latest().Phase, RunPhase::Testing);
}

// The same snapshots read differently when the work is a fix: 40 of 40 stays a finished count with
// a full bar, with neither an estimate nor a time after it.
TEST(ProgressLineText, AFixCountsItsPhotosAndWaitsForNothingAfterTheLast) {
    struct Case {
        RunProgress Progress;
        std::optional<std::chrono::nanoseconds> Remaining;
        std::string Text;
        std::optional<int> Permille;
    };
    const auto elapsed = std::chrono::seconds(7);
    for (const Case& c : std::vector<Case>{
             {Checking(0, 0), std::nullopt, "正在修正照片：已用 7 秒", std::nullopt},
             {Checking(0, 40), std::nullopt, "正在修正照片：0 / 40 个文件，正在估算剩余时间", 0},
             {Checking(10, 40), std::chrono::seconds(25),
              "正在修正照片：10 / 40 个文件，剩余约 25 秒", 250},
             {Checking(40, 40), std::nullopt, "正在修正照片：40 / 40 个文件", 1000},
         }) {
        EXPECT_EQ(ProgressLineText(c.Progress, elapsed, c.Remaining, RunWork::Fix), c.Text);
        EXPECT_EQ(ProgressPermille(c.Progress, RunWork::Fix), c.Permille) << c.Text;
    }
    // The same count at its end, in a check, is the wait for the pack.
    EXPECT_EQ(ProgressPermille(Checking(40, 40)), std::nullopt);
}

}  // namespace
}  // namespace qolt
