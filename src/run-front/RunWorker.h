#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "LatestProgress.h"
#include "run-model/RunControl.h"

namespace qolt {

// How a worker wakes the thread that owns it. Each is called on the worker's
// thread and must only post to the owner's (Qt's invokeMethod, Win32's
// PostMessageW), quickly and without throwing; either may be empty.
struct WorkerWakes {
    std::function<void()> Progressed;  // newer progress waits: TakeProgress
    std::function<void()> Ended;       // the job has ended: Finish
};

// One job at a time on a thread of its own, so that the owner's thread only
// paints. The job reports through the control it is given; the owner gets the
// newest progress only, never a backlog (a burst wakes it once), and, once the
// job has ended, what it threw.
class RunWorker {
  public:
    explicit RunWorker(WorkerWakes wakes = {});
    // Cancels a job still going and waits for it, so that no tool outlives the worker.
    ~RunWorker();
    RunWorker(const RunWorker&) = delete;
    RunWorker& operator=(const RunWorker&) = delete;

    // Starts job unless one is going (then false, and nothing happens), with a
    // cancel flag of its own. The control's sink posts to the owner.
    [[nodiscard]] bool Start(std::function<void(const RunControl&)> job);
    // From Start until Finish.
    bool IsRunning() const { return Thread.joinable(); }
    // Asks the job to stop; it ends, and wakes the owner, as soon as it notices.
    void Cancel();
    bool CancelRequested() const;

    // The newest progress posted since the last take.
    [[nodiscard]] std::optional<RunProgress> TakeProgress();
    // Waits for the job's end (after the Ended wake, at once); from here on the
    // owner may read what the job wrote for it. What the job threw, none when
    // it returned or when no job was going.
    [[nodiscard]] std::exception_ptr Finish();

  private:
    WorkerWakes Wakes;
    std::unique_ptr<CancelFlag> Cancelling = std::make_unique<CancelFlag>();
    LatestProgress Newest;
    std::exception_ptr Thrown;  // written by the job's thread, read after the join
    // Last, so that it is joined before anything it reports to is gone.
    std::thread Thread;
};

}  // namespace qolt
