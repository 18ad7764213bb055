/*
 * Checks a one-place mailbox for progress: Post replaces what is waiting and returns true only
 * when nothing was waiting, and Take empties it. The first test walks through this on one thread,
 * the second with a posting thread against a polling reader.
 */
#include "window-text/LatestProgress.h"

#include <gtest/gtest.h>

#include <thread>

namespace qolt {
namespace {

RunProgress FilesDone(uint64_t files) {
    RunProgress progress;
    progress.FilesDone = files;
    return progress;
}

TEST(LatestProgress, ABurstWakesOnceAndTheReaderGetsTheNewest) {
    LatestProgress newest;
    EXPECT_FALSE(newest.Take()) << "nothing posted yet";
    EXPECT_TRUE(newest.Post(FilesDone(1)));
    EXPECT_FALSE(newest.Post(FilesDone(2)));
    EXPECT_FALSE(newest.Post(FilesDone(3)));
    const std::optional<RunProgress> taken = newest.Take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->FilesDone, 3u);
    EXPECT_FALSE(newest.Take()) << "taken once";
    EXPECT_TRUE(newest.Post(FilesDone(4))) << "a post after a take wakes again";
    newest.Reset();
    EXPECT_FALSE(newest.Take()) << "a new run starts with nothing pending";
    EXPECT_TRUE(newest.Post(FilesDone(5)));
}

TEST(LatestProgress, EveryWakeFromAnotherThreadFindsProgressAndTheLastIsKept) {
    LatestProgress newest;
    int wakes = 0;
    int found = 0;
    std::thread worker([&] {
        for (uint64_t files = 1; files <= 10000; ++files)
            if (newest.Post(FilesDone(files))) ++wakes;
    });
    uint64_t last = 0;
    // Ends only once the last post has been taken, so a lost final value shows up as a hang, not
    // as a failed check.
    while (last < 10000) {
        if (const std::optional<RunProgress> taken = newest.Take()) {
            ++found;
            EXPECT_GE(taken->FilesDone, last) << "never older than what was taken before";
            last = taken->FilesDone;
        }
    }
    // wakes is a plain int written by the worker, so it may be read only after the join.
    worker.join();
    EXPECT_EQ(wakes, found) << "each wake has one take that finds progress";
}

}  // namespace
}  // namespace qolt
