/*
 * RunOrdered is given two callbacks, one that produces a result into a slot and one that consumes
 * it, and the tests record what both see. Producers may run on several threads, so the counters
 * they touch are atomic, while the consumer's own records are plain variables. The cases cover a
 * full run, a stop asked for by the consumer and an exception thrown by a producer. Thread counts
 * include 0, which must give the same outcome as the others.
 */
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "check/OrderedWork.h"

namespace qolt {
namespace {

// Uneven work, so that results come back out of order.
void Dawdle(size_t index) {
    // The remainder varies between neighbours: index 1 yields twice, index 6 twelve times and
    // index 7 once.
    for (size_t i = 0; i < (index * 7919) % 13; ++i) std::this_thread::yield();
}

TEST(RunOrdered, ConsumesEveryResultOnceInIndexOrderWithinTheWindow) {
    constexpr size_t Count = 2000;
    for (unsigned threads : {0u, 1u, 4u, 16u}) {
        for (size_t window : {1u, 3u, 64u}) {
            // Slots are reused: with a window of 3, indexes 0, 3 and 6 share slot 0. A producer
            // that ran ahead of the consumer would overwrite a value not yet read, which
            // rightValue would show.
            std::vector<size_t> slots(window);
            std::vector<std::atomic<int>> produced(Count);
            std::atomic<size_t> inHand{0};
            size_t mostInHand = 0;
            size_t expected = 0;
            bool inOrder = true, rightValue = true;
            const auto caller = std::this_thread::get_id();
            bool onCaller = true;
            const bool done = RunOrdered(
                Count, threads, window,
                [&](size_t index, size_t slot) {
                    Dawdle(index);
                    slots[slot] = index * 3 + 1;
                    ++produced[index];
                    ++inHand;
                },
                [&](size_t index, size_t slot) {
                    // The peak is taken before the decrement, so the result now being consumed
                    // still counts as in hand.
                    mostInHand = std::max(mostInHand, inHand.load());
                    --inHand;
                    // After the first index out of order the && skips the increment, so expected
                    // stays short of Count as well.
                    inOrder = inOrder && index == expected++;
                    rightValue =
                        rightValue && slot == index % window && slots[slot] == index * 3 + 1;
                    onCaller = onCaller && std::this_thread::get_id() == caller;
                    return true;
                });
            SCOPED_TRACE(testing::Message() << threads << " threads, window " << window);
            EXPECT_TRUE(done);
            EXPECT_EQ(expected, Count);
            EXPECT_TRUE(inOrder);
            EXPECT_TRUE(rightValue);
            EXPECT_TRUE(onCaller);
            EXPECT_LE(mostInHand, window);
            for (size_t i = 0; i < Count; ++i) ASSERT_EQ(produced[i].load(), 1) << i;
        }
    }
}

TEST(RunOrdered, AStopWaitsForRunningWorkAndStartsNoMore) {
    constexpr size_t Count = 10000, Window = 8, StopAfter = 10;
    for (unsigned threads : {0u, 4u}) {
        std::atomic<int> running{0};
        std::atomic<size_t> started{0};
        size_t consumed = 0;
        const bool done = RunOrdered(
            Count, threads, Window,
            [&](size_t index, size_t) {
                ++started;
                ++running;
                Dawdle(index);
                --running;
            },
            [&](size_t index, size_t) {
                ++consumed;
                // Index 9 is the tenth result and the first to return false, so exactly ten are
                // consumed.
                return index + 1 < StopAfter;
            });
        EXPECT_FALSE(done);
        EXPECT_EQ(consumed, StopAfter);
        EXPECT_EQ(running.load(), 0) << "work still running after the call returned";
        const size_t startedAtReturn = started.load();
        // Ten consumed results plus a window of 8 allow at most 18 starts, however the threads are
        // scheduled.
        EXPECT_LE(startedAtReturn, StopAfter + Window) << threads << " threads";
        std::this_thread::yield();
        EXPECT_EQ(started.load(), startedAtReturn) << "work started after the call returned";
    }
}

TEST(RunOrdered, AFailureOnAWorkerReachesTheCaller) {
    for (unsigned threads : {0u, 3u}) {
        size_t consumed = 0;
        EXPECT_THROW(static_cast<void>(RunOrdered(
                         100, threads, 4,
                         [](size_t index, size_t) {
                             // Results 0 to 41 may be consumed before the exception arrives, but
                             // fewer is also correct, hence the upper bound below.
                             if (index == 42) throw std::runtime_error("read failed");
                         },
                         [&](size_t index, size_t) {
                             EXPECT_LT(index, 42u);
                             ++consumed;
                             return true;
                         })),
                     std::runtime_error);
        EXPECT_LE(consumed, 42u);
    }
}

}  // namespace
}  // namespace qolt
