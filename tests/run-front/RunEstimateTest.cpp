// One estimate of the time a whole run has left, as the windows' progress line
// and the console's status line both show it.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "cli/ProgressText.h"
#include "run-front/ProgressText.h"
#include "run-front/RunEstimate.h"

namespace qolt {
namespace {

using namespace std::chrono_literals;
constexpr uint64_t MiB = 1024 * 1024;

struct Seen {
    std::chrono::milliseconds At;  // since the run started
    RunProgress Progress;
};

// An empty Left means that no time can be given yet; the texts then say that it is being worked
// out, or show the time already spent.
struct EstimateCase {
    const char* Label;
    RunWork Work;
    std::vector<Seen> Updates;
    std::chrono::milliseconds Now;
    std::optional<std::chrono::seconds> Left;  // rounded up, as it is shown
    std::string WindowText;
    std::string ConsoleTail;  // how the console's line ends
};

// unsized counts the files whose size is not yet in bytesTotal; at 0 the total is complete, or
// there are no sizes at all.
RunProgress Check(uint64_t files, uint64_t filesTotal, uint64_t bytes, uint64_t bytesTotal,
                  uint64_t unsized = 0) {
    return {RunPhase::Checking, files, filesTotal, bytes, bytesTotal, unsized};
}
// The file counts stay at 100 of 100, since the check is over by now and only bytes move.
RunProgress Pack(uint64_t bytes, uint64_t total) {
    return {RunPhase::Packing, 100, 100, bytes, total};
}
RunProgress Test(uint64_t bytes, uint64_t total) {
    return {RunPhase::Testing, 100, 100, bytes, total};
}

// Phases still to come count with the whole byte total at the pace seen so far. In the first case
// 50 MiB in 10 s is 5 MiB/s: 10 s for the rest of the check and 20 s each for pack and test make
// 50 s. In the pack case 25 MiB in 2 s leave 6 s of packing and 8 s of testing, 14 s. With 60
// files unsized, the 40 sized ones average 1 MiB, so 100 MiB are assumed: 90 + 100 + 100 = 290 s.
const std::vector<EstimateCase> Cases = {
    {"the check by its bytes, with the pack and the test at its pace",
     RunWork::CheckAndPack,
     {{0ms, Check(0, 100, 0, 100 * MiB)}, {10s, Check(10, 100, 50 * MiB, 100 * MiB)}},
     10s,
     50s,
     "正在检查照片：10 / 100 个文件，剩余约 50 秒",
     "剩余约 50 秒"},
    {"a slow disk, one second in",
     RunWork::CheckAndPack,
     {{0ms, Check(0, 3000, 0, 570 * MiB)}, {1s, Check(300, 3000, 71 * MiB, 570 * MiB)}},
     1s,
     24s,
     "正在检查照片：300 / 3000 个文件，剩余约 24 秒",
     "剩余约 24 秒"},
    {"a byte total that still grows: the files not yet sized at the mean of those that are",
     RunWork::CheckAndPack,
     {{0ms, Check(0, 100, 0, 0, 100)}, {10s, Check(10, 100, 10 * MiB, 40 * MiB, 60)}},
     10s,
     290s,
     "正在检查照片：10 / 100 个文件，剩余约 4 分 50 秒",
     "剩余约 4 分 50 秒"},
    {"a check without sizes counts files",
     RunWork::CheckAndPack,
     {{0ms, Check(0, 40, 0, 0)}, {5s, Check(10, 40, 0, 0)}},
     5s,
     55s,
     "正在检查照片：10 / 40 个文件，剩余约 55 秒",
     "剩余约 55 秒"},
    {"too early to judge",
     RunWork::CheckAndPack,
     {{0ms, Check(0, 100, 0, 100 * MiB)}, {500ms, Check(10, 100, 10 * MiB, 100 * MiB)}},
     900ms,
     std::nullopt,
     "正在检查照片：10 / 100 个文件，正在估算剩余时间",
     "剩余时间估算中"},
    {"the wait after the check",
     RunWork::CheckAndPack,
     {{0ms, Check(0, 100, 0, 100 * MiB)}, {8s, Check(100, 100, 100 * MiB, 100 * MiB)}},
     11s,
     std::nullopt,
     "照片已全部检查，正在压包并测试：已用 3 秒",
     "剩余时间估算中"},
    {"the pack, with the test at its pace",
     RunWork::CheckAndPack,
     {{0ms, Check(100, 100, 100 * MiB, 100 * MiB)},
      {20s, Pack(0, 100 * MiB)},
      {22s, Pack(25 * MiB, 100 * MiB)}},
     22s,
     14s,
     "正在压包：25.0 / 100.0 MB，剩余约 14 秒",
     "剩余约 14 秒"},
    {"the flush: the pack's bytes are written, the test is still to come",
     RunWork::CheckAndPack,
     {{20s, Pack(0, 100 * MiB)}, {28s, Pack(100 * MiB, 100 * MiB)}},
     31s,
     8s,
     "正在写入磁盘…已用 3 秒，剩余约 8 秒",
     "正在写入磁盘…  剩余约 8 秒"},
    {"the test, last phase",
     RunWork::CheckAndPack,
     {{40s, Test(0, 100 * MiB)}, {49s, Test(90 * MiB, 100 * MiB)}},
     49s,
     1s,
     "正在测试压缩包：90.0 / 100.0 MB，剩余约 1 秒",
     "剩余约 1 秒"},
    {"a tester that overshoots its total",
     RunWork::CheckAndPack,
     {{40s, Test(0, 100 * MiB)}, {49s, Test(150 * MiB, 100 * MiB)}},
     50s,
     0s,
     "正在测试压缩包：150.0 / 100.0 MB，剩余约 0 秒",
     "剩余约 0 秒"},
    {"a phase without totals",
     RunWork::CheckAndPack,
     {{20s, Pack(0, 0)}},
     32s,
     std::nullopt,
     "正在压包：已用 12 秒",
     "已用 12 秒"},
    {"a fix has nothing after its photos",
     RunWork::Fix,
     {{0ms, Check(0, 40, 0, 0)}, {5s, Check(10, 40, 0, 0)}},
     5s,
     15s,
     "正在修正照片：10 / 40 个文件，剩余约 15 秒",
     "剩余约 15 秒"},
};

// The same remaining time goes into both texts, so the window and the console cannot disagree.
// Where there are no byte totals the files set the pace: 10 of 40 in 5 s leave 15 s of checking
// and 20 s each for pack and test, 55 s in all, while a fix ends after the 15 s.
TEST(RunEstimateTable, OneTimeLeftForTheWholeRunInEveryFrontEnd) {
    // A made-up start to which the table's times are added, so no case has to wait.
    const RunClock::time_point start = RunClock::time_point() + 1000s;
    for (const EstimateCase& c : Cases) {
        SCOPED_TRACE(c.Label);
        RunEstimate estimate;
        estimate.Start(start, c.Work);
        for (const Seen& seen : c.Updates) estimate.Update(seen.Progress, start + seen.At);
        const RunClock::time_point now = start + c.Now;
        const std::optional<RunClock::duration> left = estimate.Remaining(now);
        ASSERT_EQ(left.has_value(), c.Left.has_value());
        if (left) {
            // The slow disk has 499 MiB left to check at 71 MiB/s, about 7.0 s, and 16.1 s of pack
            // and test; the 23.1 s are shown as 24.
            EXPECT_EQ(std::chrono::ceil<std::chrono::seconds>(*left), *c.Left);
        }

        // The elapsed time restarts once a phase's amount is complete: a check complete at 8 s and
        // a flush begun at 28 s both show 3 s when looked at 3 s later. The pack without totals
        // counts from its first update at 20 s and shows 12 s.
        EXPECT_EQ(ProgressLineText(estimate.Latest(), estimate.PhaseElapsed(now), left, c.Work),
                  c.WindowText);
        if (c.Work == RunWork::Fix) continue;  // the console does not fix
        const std::string console =
            ProgressText("批次01", estimate.Latest(), estimate.PhaseElapsed(now), left, 200);
        EXPECT_TRUE(console.ends_with(c.ConsoleTail)) << console;
    }
}

// Bytes times nanoseconds would not fit 64 bits here: 2^50 bytes by 3600 s, close to 2^42 ns,
// comes near 2^92. The expected time follows from a quarter packed in one hour.
TEST(RunEstimateTable, HugeAmountsDoNotOverflow) {
    const RunClock::time_point start = RunClock::time_point() + 1000s;
    RunEstimate estimate;
    estimate.Start(start);
    const uint64_t total = uint64_t{1} << 50;
    estimate.Update(Pack(0, total), start);
    estimate.Update(Pack(total / 4, total), start + 3600s);
    const auto left = estimate.Remaining(start + 3600s);
    ASSERT_TRUE(left);
    // Three hours of the pack, four of the test.
    EXPECT_EQ(std::chrono::round<std::chrono::seconds>(*left), 7 * 3600s);
}

}  // namespace
}  // namespace qolt
