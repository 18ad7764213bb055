#include <chrono>
#include <filesystem>
#include <thread>

#include "BatchFixture.h"

namespace qolt::test {
namespace {

// A cancel while the second site's archiver runs: the first site's archive
// stays, the second keeps its earlier one, the third never starts, no tool is left.
TEST_F(BatchTest, ACancelDuringASitesPackKeepsEveryArchiveAndLeavesNoTool) {
    const std::string started = Bench.Root() + "started";
    // The endless loop holds the second site's pack open, so that the cancel has a running tool to
    // stop.
    Bench.Install("rar", {.Script = "case \"$6\" in *第02考点*) touch '" + started +
                                    "'; while :; do sleep 0.05; done;; esac",
                          .ArchiveBytes = "NEW"});
    Bench.Install("unrar", {});
    for (const char* name : {"第01考点", "第02考点", "第03考点"}) MakeSite(name, 2);
    WriteFile(Parent + "第02考点.uif", "OLD");

    ProcessWatch watch;
    CancelFlag cancel;
    BatchRequest request = Request(FindSites(Parent));
    request.Cancel = &cancel;
    std::thread canceller([&] {
        // If the script never starts, the deadline still lets the cancel go out and the join
        // return.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel.Request();
    });
    const BatchResult batch = RunBatch(request);
    canceller.join();

    EXPECT_TRUE(batch.Cancelled);
    // The cancelled site has a result of its own; the one after it has none.
    ASSERT_EQ(batch.Runs.size(), 2u);
    EXPECT_EQ(batch.Runs[0].Result.Outcome.Result, PackResult::Succeeded);
    EXPECT_TRUE(batch.Runs[1].Result.Cancelled);
    EXPECT_EQ(ReadFile(Parent + "第01考点.uif"), "NEW");
    EXPECT_EQ(ReadFile(Parent + "第02考点.uif"), "OLD");
    EXPECT_FALSE(std::filesystem::exists(Utf8Path(Parent + "第03考点.uif")));
    EXPECT_EQ(watch.LiveBelow(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qolt::test
