// A window's runs on the worker: off the window's thread, the newest progress
// only, one job at a time, each result (or what was thrown) handed back once.
#include "run-front/WindowRuns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

using namespace std::chrono_literals;

// The window's side: the wakes count, and the test waits for them.
class Window {
  public:
    // Both callbacks capture this window, so it must outlive the runs it is given to. The tests
    // declare the window before the runs, so the runs are destroyed first.
    WorkerWakes Wakes() {
        return {[this] { Wake(Progressed); }, [this] { Wake(Ended); }};
    }

    // Takes progress at each wake, as a window's thread does, until the job has
    // ended; then what was posted last. False when no end came in time.
    bool FollowToTheEnd(WindowRuns& runs, std::vector<RunProgress>* seen = nullptr,
                        std::vector<BatchProgress>* batchSeen = nullptr) {
        // The counters keep wakes that came before this call, so a job that ended early is still
        // noticed. Guard is held except while the runs are being asked for something.
        std::unique_lock lock(Guard);
        // One deadline covers the whole job; progress wakes do not extend it.
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        while (Ended == EndsSeen) {
            if (!Woken.wait_until(lock, giveUp, [&] { return Progressed > 0 || Ended > EndsSeen; }))
                return false;
            // Several wakes are answered by one take: with Progressed at 3, woken becomes 3, the
            // count goes back to 0 and the progress is taken once.
            const int woken = std::exchange(Progressed, 0);
            // Wake needs Guard, so it is released during the take; otherwise the worker's next
            // wake would be held up by the window.
            lock.unlock();
            Take(runs, seen, batchSeen);
            lock.lock();
            // Added after the take, not before, so that CaughtUp does not turn true while the
            // progress is still waiting to be taken.
            TakenFor += woken;
        }
        // Moves on by one end per call, which lets one window follow several jobs in turn: after
        // the first job both counts are 1, and the next call waits for Ended to reach 2.
        ++EndsSeen;
        lock.unlock();
        // Finish comes after the end wake and before the results are taken. It returns false when
        // no job is going, and that fails the follow.
        if (!runs.Finish()) return false;
        // Progress posted between the last take in the loop and the end would be missed without
        // this take. It may also find nothing, which the optional allows for.
        Take(runs, seen, batchSeen);
        return true;
    }

    // Counts over the window's whole life, whereas Progressed goes back to zero at each take.
    int ProgressWakesSoFar() {
        const std::lock_guard lock(Guard);
        return ProgressWakes;
    }
    // Whether the window has taken the progress of every wake so far.
    bool CaughtUp() {
        const std::lock_guard lock(Guard);
        return TakenFor == ProgressWakes;
    }

  private:
    // The count is one of two members, told apart by address, so that an end does not raise
    // ProgressWakes. Changing it under Guard keeps a wake from slipping in between the waiter's
    // test of its condition and its sleep.
    void Wake(int& count) {
        const std::lock_guard lock(Guard);
        ++count;
        if (&count == &Progressed) ++ProgressWakes;
        Woken.notify_all();
    }
    // A batch's window takes its progress with the site instead.
    static void Take(WindowRuns& runs, std::vector<RunProgress>* seen,
                     std::vector<BatchProgress>* batchSeen) {
        // The list that was passed decides which kind of progress is asked for. With both pointers
        // null the run's progress is still taken and then dropped.
        if (batchSeen) {
            if (const std::optional<BatchProgress> progress = runs.TakeBatchProgress())
                batchSeen->push_back(*progress);
        } else if (const std::optional<RunProgress> progress = runs.TakeProgress();
                   progress && seen) {
            seen->push_back(*progress);
        }
    }

    // Guards the five counters below; Woken is waited on with it.
    std::mutex Guard;
    std::condition_variable Woken;
    // Progress wakes not yet answered; a take resets it to 0.
    int Progressed = 0;
    // Never reset: an end is still to be followed while Ended is above EndsSeen.
    int Ended = 0;
    int EndsSeen = 0;
    int ProgressWakes = 0;
    int TakenFor = 0;  // progress wakes answered by a take
};

// Spins until the job is asked to stop, with a bound so that a broken cancel fails instead of
// hanging.
bool WaitUntilCancelled(const RunControl& control) {
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    // Polls the flag every 2 ms. The result tells a real cancel (true) from the time running out
    // (false), and the callers count or store it.
    while (!control.Cancelled()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

RunProgress FilesDone(uint64_t done, uint64_t total) {
    RunProgress progress;
    progress.FilesDone = done;
    progress.FilesTotal = total;
    return progress;
}

TEST(WindowRuns, ACheckRunsOnTheWorkerAndItsReportIsWrittenThere) {
    Window window;
    // Atomic because the worker writes it and the test's thread reads it.
    std::atomic<std::thread::id> ranOn;
    WindowRuns runs(
        [&ranOn](const CheckAndPackRequest& request) {
            ranOn = std::this_thread::get_id();
            // The reports follow each other without a pause, so many are replaced before the
            // window takes them. How many are seen varies from run to run; the checks below rely
            // only on rising counts and on the final 200.
            for (uint64_t i = 1; i <= 200; ++i) request.Control.Report(FilesDone(i, 200));
            CheckAndPackResult result;
            result.Folder = request.Folder;
            RecordEntry(result.Session,
                        {"备注.txt", CheckVerdict::Failed, CheckReason::WrongType, {}, 0, 0});
            // Set by hand, with no seven files behind it, so that the 7 found later can only have
            // come through this result.
            result.Session.PassCount = 7;
            return result;
        },
        {}, window.Wakes());
    CheckAndPackRequest request;
    request.Folder = "/照片/";
    ASSERT_TRUE(runs.StartCheck(request));
    EXPECT_TRUE(runs.IsRunning());
    EXPECT_EQ(runs.Job(), WindowJob::Check);
    EXPECT_EQ(runs.Work(), RunWork::CheckAndPack);
    std::vector<RunProgress> seen;
    // IsRunning turns false through the Finish call made in here, on the window's side.
    ASSERT_TRUE(window.FollowToTheEnd(runs, &seen));
    EXPECT_FALSE(runs.IsRunning());

    EXPECT_NE(ranOn.load(), std::this_thread::get_id());
    ASSERT_FALSE(seen.empty());
    // Coalesced but in order, and the last state always arrives.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1].FilesDone, seen[i].FilesDone);
    EXPECT_EQ(seen.back().FilesDone, 200u);

    const CheckedRun run = runs.TakeCheck();
    EXPECT_EQ(run.Result.Folder, "/照片/");
    EXPECT_EQ(run.Result.Session.PassCount, 7);
    // Renders the same session and outcome a second time on this thread; the text that came with
    // the result must be equal to it.
    MemoryReportView written;
    WriteReport(run.Result.Session, run.Result.Outcome, written);
    EXPECT_EQ(run.Report.Text(), written.Text());
    ASSERT_EQ(run.Entries.size(), 1u);
    EXPECT_EQ(run.Entries[0].Entry.Name, "备注.txt");
    EXPECT_THROW((void)runs.TakeCheck(), std::logic_error) << "taken once only";
}

TEST(WindowRuns, OneJobAtATimeEachWithACancelFlagOfItsOwn) {
    Window window;
    std::atomic<int> jobs{0};
    std::atomic<int> cancelsSeen{0};
    // A job that runs into the time limit raises jobs but not cancelsSeen, so the two totals at
    // the end show a cancel that did not arrive.
    const auto untilCancelled = [&](const RunControl& control) {
        ++jobs;
        if (WaitUntilCancelled(control)) ++cancelsSeen;
    };
    WindowRuns runs(
        [&](const CheckAndPackRequest& request) {
            untilCancelled(request.Control);
            return CheckAndPackResult{};
        },
        [&](const FixRequest& request) {
            untilCancelled(request.Control);
            return FixResult{};
        },
        window.Wakes());
    // One way of starting a job, with the kind it must show as. Begin passes on whether the start
    // was accepted.
    struct Start {
        const char* Name;
        WindowJob Job;
        std::function<bool()> Begin;
    };
    const std::vector<Start> starts{
        {"check", WindowJob::Check, [&] { return runs.StartCheck({}); }},
        {"fix", WindowJob::Fix, [&] { return runs.StartFix({}); }},
        {"batch", WindowJob::Batch,
         [&] {
             BatchRequest batch;
             batch.Sites = {{"第01考点", "/a/第01考点/", 1}};
             return runs.StartBatch(batch);
         }},
        {"fixes of sites", WindowJob::SiteFixes, [&] { return runs.StartSiteFixes({"/a/"}); }},
    };
    for (const Start& going : starts) {
        // Read before the start, so that the wait below sees this job's own increment: the first
        // job takes the count from 0 to 1.
        const int before = jobs.load();
        ASSERT_TRUE(going.Begin()) << going.Name;
        EXPECT_EQ(runs.Job(), going.Job) << going.Name;
        // The round before left its flag set by Cancel, so a flag shared between jobs would
        // already be true here.
        EXPECT_FALSE(runs.CancelRequested()) << going.Name << ": a fresh flag";
        // The list includes the job that is going, so a second start of the same kind is refused
        // as well.
        for (const Start& other : starts)
            EXPECT_FALSE(other.Begin()) << other.Name << " during " << going.Name;
        EXPECT_EQ(runs.Job(), going.Job) << going.Name;
        // A batch and the fixes of sites look at the flag before their first site.
        while (jobs.load() == before) std::this_thread::sleep_for(1ms);
        // Comes only once the job's function has been entered. Cancelled earlier, a batch or the
        // fixes of sites would begin no site, and the count would not move.
        runs.Cancel();
        EXPECT_TRUE(runs.CancelRequested()) << going.Name;
        ASSERT_TRUE(window.FollowToTheEnd(runs)) << going.Name;
    }
    // One call for each of the four kinds, as the batch and the site fixes have a single site
    // each. The refused starts add nothing.
    EXPECT_EQ(jobs.load(), 4);
    EXPECT_EQ(cancelsSeen.load(), 4) << "each cancel reached its job";
    EXPECT_FALSE(runs.Finish()) << "a late wake finds nothing going";
}

TEST(WindowRuns, WhatAJobThrowsComesBackOnceAndNoResultOfAnotherJobIsThere) {
    Window window;
    WindowRuns runs(
        [](const CheckAndPackRequest&) -> CheckAndPackResult {
            throw std::runtime_error("磁盘已满");
        },
        [](const FixRequest& request) {
            FixResult result;
            result.Folder = request.Folder;
            return result;
        },
        window.Wakes());
    ASSERT_TRUE(runs.StartCheck({}));
    ASSERT_TRUE(window.FollowToTheEnd(runs));
    // Caught by hand rather than with EXPECT_THROW, so that the message can be compared too. The
    // runtime_error is the job's own; a logic_error means that there is nothing to take.
    try {
        (void)runs.TakeCheck();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "磁盘已满");
    }
    EXPECT_THROW((void)runs.TakeCheck(), std::logic_error);

    FixRequest fix;
    fix.Folder = "/照片";
    // A job that threw does not block the next one, and its exception does not turn up in the next
    // one's result.
    ASSERT_TRUE(runs.StartFix(fix));
    EXPECT_EQ(runs.Work(), RunWork::Fix);
    ASSERT_TRUE(window.FollowToTheEnd(runs));
    EXPECT_THROW((void)runs.TakeCheck(), std::logic_error) << "there was no check";
    EXPECT_THROW((void)runs.TakeBatch(), std::logic_error) << "there was no batch";
    // The two refused takes above must leave the fix's result where it was.
    EXPECT_EQ(runs.TakeFix().Folder, "/照片");
}

// The corrected photos in the original's place on the worker, the real folders
// renamed; a taken name refused there, nothing moved.
TEST(WindowRuns, PuttingTheCorrectedPhotosInPlaceRunsAsAJobOfItsOwn) {
    test::TempDir dir;
    const std::string folder = dir.Str() + "第一批";
    const std::string corrected = folder + "_修正";
    const std::string kept = folder + "_原始";
    // Clears all three names first, since the round before leaves the folders renamed. remove_all
    // accepts a path that does not exist.
    const auto reset = [&](bool keptTaken) {
        for (const std::string& path : {folder, corrected, kept})
            std::filesystem::remove_all(test::Utf8Path(path));
        std::filesystem::create_directory(test::Utf8Path(folder));
        std::filesystem::create_directory(test::Utf8Path(corrected));
        test::WriteFile(folder + "/原来.jpg", "original");
        test::WriteFile(corrected + "/修正.jpg", "corrected");
        if (keptTaken) std::filesystem::create_directory(test::Utf8Path(kept));
    };
    Window window;
    // Neither a check nor a fix function is given, because this job calls neither.
    WindowRuns runs({}, {}, window.Wakes());
    for (const bool keptTaken : {false, true}) {
        SCOPED_TRACE(keptTaken ? "the kept name taken" : "the names free");
        reset(keptTaken);
        ASSERT_TRUE(runs.StartPutInPlace(folder, corrected));
        EXPECT_EQ(runs.Job(), WindowJob::PutInPlace);
        // The renames may be done by now, but the job counts as going until the window finishes
        // it, so the start is still refused.
        EXPECT_FALSE(runs.StartFix({})) << "one job at a time";
        ASSERT_TRUE(window.FollowToTheEnd(runs));
        EXPECT_THROW((void)runs.TakeFix(), std::logic_error) << "there was no fix";
        const PutInPlaceResult placed = runs.TakePutInPlace();
        EXPECT_EQ(placed.Done, !keptTaken);
        EXPECT_EQ(placed.Stop, keptTaken ? PutInPlaceStop::NameTaken : PutInPlaceStop::None);
        // With the name free, the folder now holds the corrected photo, the original lies under
        // the kept name and the corrected folder is gone. With it taken, each photo is where reset
        // put it and the kept folder stays empty.
        EXPECT_EQ(test::ReadFile(folder + (keptTaken ? "/原来.jpg" : "/修正.jpg")),
                  keptTaken ? "original" : "corrected");
        EXPECT_EQ(std::filesystem::exists(test::Utf8Path(kept + "/原来.jpg")), !keptTaken);
        EXPECT_EQ(std::filesystem::exists(test::Utf8Path(corrected)), keptTaken);
        EXPECT_THROW((void)runs.TakePutInPlace(), std::logic_error) << "taken once only";
    }
}

TEST(WindowRuns, ABatchRunsItsSitesAndTheFixesOfSitesStopAtTheCancel) {
    Window window;
    // Used only inside the fix function; cancelNow is what crosses to the test's thread, and so it
    // is atomic.
    std::vector<std::string> fixed;
    std::atomic<bool> cancelNow{false};
    WindowRuns runs(
        [](const CheckAndPackRequest& request) {
            request.Control.Report(FilesDone(1, 1));
            CheckAndPackResult result;
            result.Folder = request.Folder;
            return result;
        },
        [&](const FixRequest& request) {
            fixed.push_back(request.Folder);
            // The operator stops the fixes during the second site.
            if (fixed.size() == 2) {
                cancelNow = true;
                // Holds the second site open until the test has cancelled, so that the flag read
                // below is false for the first site and true for the second.
                WaitUntilCancelled(request.Control);
            }
            FixResult result;
            result.Folder = request.Folder;
            result.Cancelled = request.Control.Cancelled();
            return result;
        },
        window.Wakes());
    std::vector<size_t> starting;
    BatchRequest batch;
    batch.Sites = {{"第01考点", "/考点/第01考点/", 10}, {"第02考点", "/考点/第02考点/", 20}};
    // The sites are told by their index from 0; the list is read only after the job has been
    // followed to its end.
    batch.SiteStarting = [&starting](size_t site) { starting.push_back(site); };
    ASSERT_TRUE(runs.StartBatch(batch));
    std::vector<RunProgress> seen;
    // Only the list for runs is passed, so the batch's progress is taken here without its site.
    ASSERT_TRUE(window.FollowToTheEnd(runs, &seen));
    EXPECT_EQ(starting, (std::vector<size_t>{0, 1}));
    EXPECT_FALSE(seen.empty()) << "the sites' progress reaches the window";
    const BatchResult result = runs.TakeBatch();
    ASSERT_EQ(result.Runs.size(), 2u);
    EXPECT_EQ(result.Runs[1].Result.Folder, "/考点/第02考点/");

    ASSERT_TRUE(runs.StartSiteFixes({"/考点/第01考点", "/考点/第02考点", "/考点/第03考点"}));
    EXPECT_EQ(runs.Work(), RunWork::Fix);
    while (!cancelNow) std::this_thread::sleep_for(1ms);
    runs.Cancel();
    ASSERT_TRUE(window.FollowToTheEnd(runs));
    const std::vector<FixResult> fixes = runs.TakeSiteFixes();
    // The second site, cancelled on its way, still has its result. Of three folders two come back,
    // and the third is not begun.
    ASSERT_EQ(fixes.size(), 2u) << "no site is begun after the cancel";
    EXPECT_FALSE(fixes[0].Cancelled);
    EXPECT_TRUE(fixes[1].Cancelled);
}

TEST(WindowRuns, ABatchsProgressComesWithItsSiteAndKeepsWakingTheWindow) {
    Window window;
    WindowRuns runs(
        [&](const CheckAndPackRequest& request) {
            for (uint64_t i = 1; i <= 100; ++i) {
                request.Control.Report(FilesDone(i, 100));
                // Now and then the window is let to catch up: the next post is to wake it again.
                if (i % 25 != 0) continue;
                // Each pause has its own bound of 2 s, so a wake that fails to come makes the
                // count below fall short instead of hanging the worker.
                const auto giveUp = std::chrono::steady_clock::now() + 2s;
                while (!window.CaughtUp() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(1ms);
            }
            return CheckAndPackResult{};
        },
        {}, window.Wakes());
    BatchRequest batch;
    batch.Sites = {{"第01考点", "/考点/第01考点/", 10}, {"第02考点", "/考点/第02考点/", 20}};
    ASSERT_TRUE(runs.StartBatch(batch));
    std::vector<BatchProgress> seen;
    ASSERT_TRUE(window.FollowToTheEnd(runs, nullptr, &seen));
    ASSERT_FALSE(seen.empty());
    // Each site pauses at 25, 50, 75 and 100 files, which makes eight pauses over the two sites.
    // Runs that woke the window just once would give 1.
    EXPECT_GE(window.ProgressWakesSoFar(), 4)
        << "a window that takes the batch's progress is woken again";
    // Equal sites are allowed, as one site can give several states; going back to an earlier site
    // is not.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].Site, seen[i].Site);
    EXPECT_EQ(seen.back().Site, 1u);
    EXPECT_EQ(seen.back().SiteName, "第02考点");
    EXPECT_EQ(seen.back().Run.FilesDone, 100u) << "the last state always arrives";
    EXPECT_EQ(runs.TakeBatch().Runs.size(), 2u);
}

TEST(WindowRuns, DestroyingTheRunsCancelsTheJobAndWaitsForIt) {
    std::atomic<bool> returned{false};
    {
        // The inner scope makes the destructor run before the check below, while returned, which
        // the job writes to, lives on outside it.
        WindowRuns runs(
            [&returned](const CheckAndPackRequest& request) {
                const bool cancelled = WaitUntilCancelled(request.Control);
                // A destructor that did not wait would be over during this pause, and returned
                // would still be false when it is checked.
                std::this_thread::sleep_for(50ms);
                returned = cancelled;
                return CheckAndPackResult{};
            },
            {}, {});
        ASSERT_TRUE(runs.StartCheck({}));
    }
    EXPECT_TRUE(returned.load());
}

}  // namespace
}  // namespace qolt
