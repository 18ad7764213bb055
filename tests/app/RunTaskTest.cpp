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

constexpr int WaitMs = 30000;

// Spins until the run is asked to stop, with a bound so that a broken cancel fails instead of
// hanging.
bool WaitUntilCancelled(const RunControl& control) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!control.Cancelled()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(RunTask, RunsOffTheCallersThreadAndDeliversProgressThenTheResultOnIt) {
    std::atomic<QThread*> ranOn{nullptr};
    RunTask task([&ranOn](const CheckAndPackRequest& request) {
        ranOn = QThread::currentThread();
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
    QObject::connect(&task, &RunTask::Progressed, [&](const RunProgress& p) {
        seen.push_back(p.FilesDone);
        deliveredOn.push_back(QThread::currentThread());
    });
    QSignalSpy finished(&task, &RunTask::Finished);

    CheckAndPackRequest request;
    request.Folder = "/照片/";
    ASSERT_TRUE(task.Start(request));
    EXPECT_TRUE(task.IsRunning());
    ASSERT_TRUE(finished.wait(WaitMs));
    EXPECT_FALSE(task.IsRunning());

    EXPECT_NE(ranOn.load(), QThread::currentThread());
    ASSERT_FALSE(seen.empty());
    // Coalesced but in order, and the last state always arrives.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
    EXPECT_EQ(seen.back(), 200u);
    for (QThread* thread : deliveredOn) EXPECT_EQ(thread, QThread::currentThread());
    const CheckAndPackResult result = task.TakeCheck().Result;
    EXPECT_EQ(result.Folder, "/照片/");
    EXPECT_EQ(result.Session.PassCount, 7);
}

TEST(RunTask, AFixRunsOnTheSameWorkerOneAtATimeAndEndsWithItsOwnSignal) {
    std::atomic<QThread*> ranOn{nullptr};
    RunTask task([](const CheckAndPackRequest&) { return CheckAndPackResult{}; },
                 [&ranOn](const FixRequest& request) {
                     ranOn = QThread::currentThread();
                     RunProgress progress;
                     progress.FilesDone = progress.FilesTotal = 3;
                     request.Control.Report(progress);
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
    ASSERT_TRUE(progressed.wait(WaitMs));
    task.Cancel();
    ASSERT_TRUE(fixFinished.wait(WaitMs));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    const FixResult result = task.TakeFixResult();
    EXPECT_EQ(result.Folder, "/照片");
    EXPECT_TRUE(result.Cancelled);
    EXPECT_THROW((void)task.TakeCheck(), std::logic_error);  // there was no check
    ASSERT_TRUE(task.Start({}));
    EXPECT_EQ(task.Work(), RunWork::CheckAndPack);
    ASSERT_TRUE(finished.wait(WaitMs));
}

TEST(RunTask, ABatchAnnouncesEachSiteAndItsEndAndSoDoTheFixesOfItsSites) {
    RunTask task(
        [](const CheckAndPackRequest& request) {
            CheckAndPackResult result;
            result.Folder = request.Folder;
            return result;
        },
        [](const FixRequest& request) {
            FixResult result;
            result.Folder = request.Folder;
            return result;
        });
    std::vector<size_t> sites;
    std::vector<QThread*> announcedOn;
    QObject::connect(&task, &RunTask::SiteStarting, [&](size_t site) {
        sites.push_back(site);
        announcedOn.push_back(QThread::currentThread());
    });
    QSignalSpy finished(&task, &RunTask::Finished);
    QSignalSpy batchFinished(&task, &RunTask::BatchFinished);
    QSignalSpy fixesFinished(&task, &RunTask::SiteFixesFinished);
    BatchRequest request;
    request.Sites = {{"第01考点", "/考点/第01考点/", 1}, {"第02考点", "/考点/第02考点/", 1}};
    ASSERT_TRUE(task.StartBatch(request));
    ASSERT_TRUE(batchFinished.wait(WaitMs));
    EXPECT_EQ(sites, (std::vector<size_t>{0, 1}));
    for (QThread* thread : announcedOn) EXPECT_EQ(thread, QThread::currentThread());
    EXPECT_EQ(task.TakeBatch().Runs.size(), 2u);

    ASSERT_TRUE(task.StartSiteFixes({"/考点/第01考点", "/考点/第02考点"}));
    EXPECT_EQ(task.Work(), RunWork::Fix);
    ASSERT_TRUE(fixesFinished.wait(WaitMs));
    EXPECT_EQ(task.TakeSiteFixes().size(), 2u);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(batchFinished.count(), 1);
}

TEST(RunTask, DestroyingTheTaskCancelsTheRunAndWaitsForIt) {
    std::atomic<bool> returned{false};
    {
        RunTask task([&returned](const CheckAndPackRequest& request) {
            const bool cancelled = WaitUntilCancelled(request.Control);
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
