/*
 * Drives RunTask with scripted work functions, which run on its worker thread while the test
 * thread starts, cancels and collects. Signals reach the test only while its event loop turns,
 * which here happens inside QSignalSpy::wait, so each spy is connected before the start it
 * watches. A run that must still be going at some point blocks in WaitUntilCancelled, which makes
 * the order of steps certain instead of a matter of timing. Results are taken after the end
 * signal, and what both threads touch is atomic.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/RunTask.h"

namespace qolt {
namespace {

// Upper bound in milliseconds for one wait on a signal. The wait returns as soon as the signal
// comes, so a passing test doesn't spend this time.
constexpr int WaitMs = 30000;

// Spins until the run is asked to stop, with a bound so that a broken cancel fails instead of
// hanging.
bool WaitUntilCancelled(const RunControl& control) {
    // The steady clock keeps the bound right even if the system time is changed during the wait.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!control.Cancelled()) {
        // False means the bound ran out, so a caller that keeps the return value can tell a cancel
        // from a timeout.
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(RunTask, RunsOffTheCallersThreadAndDeliversProgressThenTheResultOnIt) {
    std::atomic<QThread*> ranOn{nullptr};
    RunTask task([&ranOn](const CheckAndPackRequest& request) {
        ranOn = QThread::currentThread();
        // The reports come without a pause, so many can pile up before the test thread handles
        // one. That is why the checks below accept gaps in the numbers but no step backwards.
        for (uint64_t i = 1; i <= 200; ++i) {
            RunProgress p;
            p.FilesDone = i;
            p.FilesTotal = 200;
            request.Control.Report(p);
        }
        CheckAndPackResult result;
        result.Folder = request.Folder;
        result.Session.PassCount = 7;
        return result;
    });
    std::vector<uint64_t> seen;
    std::vector<QThread*> deliveredOn;
    // Connected without a context object, the lambda runs on whichever thread emits the signal.
    // The recorded thread therefore shows where RunTask emits, and the plain vectors need no lock
    // as long as that is the test thread.
    QObject::connect(&task, &RunTask::Progressed, [&](const RunProgress& p) {
        seen.push_back(p.FilesDone);
        deliveredOn.push_back(QThread::currentThread());
    });
    QSignalSpy finished(&task, &RunTask::Finished);

    CheckAndPackRequest request;
    request.Folder = "/照片/";
    ASSERT_TRUE(task.Start(request));
    // This must hold even if the worker has already returned, because no event loop has turned
    // here since the start.
    EXPECT_TRUE(task.IsRunning());
    ASSERT_TRUE(finished.wait(WaitMs));
    EXPECT_FALSE(task.IsRunning());

    EXPECT_NE(ranOn.load(), QThread::currentThread());
    ASSERT_FALSE(seen.empty());
    // Coalesced but in order, and the last state always arrives.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
    // Skipping may drop reports in between, but not the last: a progress display must not stay at,
    // say, 180 of 200.
    EXPECT_EQ(seen.back(), 200u);
    for (QThread* thread : deliveredOn) EXPECT_EQ(thread, QThread::currentThread());
    const CheckAndPackResult result = task.TakeResult();
    EXPECT_EQ(result.Folder, "/照片/");
    EXPECT_EQ(result.Session.PassCount, 7);
}

TEST(RunTask, ASecondStartDuringARunStartsNothing) {
    std::atomic<int> runs{0};
    RunTask task([&runs](const CheckAndPackRequest& request) {
        ++runs;
        // The run can't end before the cancel, so the second start below surely falls into it.
        WaitUntilCancelled(request.Control);
        return CheckAndPackResult{};
    });
    QSignalSpy finished(&task, &RunTask::Finished);
    ASSERT_TRUE(task.Start({}));
    EXPECT_FALSE(task.Start({}));
    // The refused start must leave the current run alone, its cancel flag included.
    EXPECT_FALSE(task.CancelRequested());
    task.Cancel();
    EXPECT_TRUE(task.CancelRequested());
    ASSERT_TRUE(finished.wait(WaitMs));
    EXPECT_EQ(runs.load(), 1);
    // The refused start must not produce an end signal of its own either.
    EXPECT_EQ(finished.count(), 1);
    // Once it has ended, the next run may start, with a fresh cancel flag.
    ASSERT_TRUE(task.Start({}));
    // If the flag stayed set from the first run, this one would return at once without being
    // cancelled.
    EXPECT_FALSE(task.CancelRequested());
    task.Cancel();
    // The spy already holds the first signal, but wait looks for a new one, so this is the second
    // run's end.
    ASSERT_TRUE(finished.wait(WaitMs));
    EXPECT_EQ(runs.load(), 2);
}

TEST(RunTask, CancelReachesTheRunsFlag) {
    std::atomic<bool> sawCancel{false};
    RunTask task([&sawCancel](const CheckAndPackRequest& request) {
        // Stays false if the wait timed out, so the check below tells a cancel that arrived from a
        // run that merely ended.
        sawCancel = WaitUntilCancelled(request.Control);
        CheckAndPackResult result;
        result.Cancelled = request.Control.Cancelled();
        return result;
    });
    QSignalSpy finished(&task, &RunTask::Finished);
    ASSERT_TRUE(task.Start({}));
    EXPECT_TRUE(task.IsRunning());
    task.Cancel();
    ASSERT_TRUE(finished.wait(WaitMs));
    EXPECT_TRUE(sawCancel.load());
    EXPECT_TRUE(task.TakeResult().Cancelled);
}

TEST(RunTask, WhatTheRunThrowsComesBackOnTheCallersThread) {
    RunTask task([](const CheckAndPackRequest&) -> CheckAndPackResult {
        // An exception leaving a bare std::thread would end the process. Here it must be kept,
        // Finished must still come, and TakeResult must rethrow it with its type and text.
        throw std::runtime_error("磁盘已满");
    });
    QSignalSpy finished(&task, &RunTask::Finished);
    ASSERT_TRUE(task.Start({}));
    ASSERT_TRUE(finished.wait(WaitMs));
    try {
        static_cast<void>(task.TakeResult());
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "磁盘已满");
    }
    EXPECT_THROW(static_cast<void>(task.TakeResult()), std::logic_error);  // taken once only
}

TEST(RunTask, AFixRunsOnTheSameWorkerOneAtATimeAndEndsWithItsOwnSignal) {
    std::atomic<QThread*> ranOn{nullptr};
    RunTask task([](const CheckAndPackRequest&) { return CheckAndPackResult{}; },
                 [&ranOn](const FixRequest& request) {
                     ranOn = QThread::currentThread();
                     RunProgress progress;
                     progress.FilesDone = progress.FilesTotal = 3;
                     request.Control.Report(progress);
                     // Keeps the fix going until the cancel, so the check started meanwhile is
                     // refused for certain.
                     WaitUntilCancelled(request.Control);
                     FixResult result;
                     result.Folder = request.Folder;
                     result.Cancelled = request.Control.Cancelled();
                     return result;
                 });
    QSignalSpy finished(&task, &RunTask::Finished);
    QSignalSpy fixFinished(&task, &RunTask::FixFinished);
    QSignalSpy progressed(&task, &RunTask::Progressed);
    FixRequest request;
    request.Folder = "/照片";
    ASSERT_TRUE(task.StartFix(request));
    EXPECT_EQ(task.Work(), RunWork::Fix);
    EXPECT_FALSE(task.Start({}));  // no check while the fix runs
    // Fix progress uses the same signal as a check's. Waiting for it also ensures the fix has
    // begun before it is cancelled.
    ASSERT_TRUE(progressed.wait(WaitMs));
    task.Cancel();
    ASSERT_TRUE(fixFinished.wait(WaitMs));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    const FixResult result = task.TakeFixResult();
    EXPECT_EQ(result.Folder, "/照片");
    EXPECT_TRUE(result.Cancelled);
    EXPECT_THROW(static_cast<void>(task.TakeResult()), std::logic_error);  // there was no check
    ASSERT_TRUE(task.Start({}));
    EXPECT_EQ(task.Work(), RunWork::CheckAndPack);
    ASSERT_TRUE(finished.wait(WaitMs));
}

TEST(RunTask, DestroyingTheTaskCancelsTheRunAndWaitsForIt) {
    // Declared outside the block so that it outlives the task whose worker writes to it.
    std::atomic<bool> returned{false};
    {
        RunTask task([&returned](const CheckAndPackRequest& request) {
            const bool cancelled = WaitUntilCancelled(request.Control);
            // Delays the end of the run past the cancel. A destructor that cancelled without
            // waiting would let the check after the block read false.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            returned = cancelled;
            return CheckAndPackResult{};
        });
        ASSERT_TRUE(task.Start({}));
    }
    EXPECT_TRUE(returned.load());
}

}  // namespace
}  // namespace qolt
