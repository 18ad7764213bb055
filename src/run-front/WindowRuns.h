#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BatchRun.h"
#include "PutInPlaceProgress.h"
#include "ReportFill.h"
#include "RunWork.h"
#include "RunWorker.h"
#include "fix/FixPhotos.h"
#include "fix/PutInPlace.h"
#include "packer/CheckAndPack.h"
#include "run-model/ReportEntries.h"

namespace qolt {

// The check-and-pack a window runs; CheckAndPack, or a stand-in in tests.
using RunOperation = std::function<CheckAndPackResult(const CheckAndPackRequest&)>;
// The fix a window runs; FixPhotos, or a stand-in in tests.
using FixOperation = std::function<FixResult(const FixRequest&)>;

// A check-and-pack as it comes back from the worker: the result, and its report
// written there too, so that the window only adds the lines.
struct CheckedRun {
    CheckAndPackResult Result;
    ReportFill Report;
    // The report's failure and warning entries, found in the same text.
    std::vector<ReportEntry> Entries;
};

// A window's runs on its worker, one at a time. Progress and the end wake the
// window's thread through the wakes; each result is taken once, after the end.
class WindowRuns {
  public:
    // Empty operations take the program's own.
    WindowRuns(RunOperation check, FixOperation fix, WorkerWakes wakes);

    // Each starts unless a job is going (then false, and nothing happens); the
    // request's cancel flag and progress sink are the worker's.
    [[nodiscard]] bool StartCheck(CheckAndPackRequest request);
    [[nodiscard]] bool StartFix(FixRequest request);
    // The request's SiteStarting and SiteEnded stay as given (on the worker's thread).
    [[nodiscard]] bool StartBatch(BatchRequest request);
    [[nodiscard]] bool StartSiteFixes(std::vector<std::string> folders);
    // The corrected photos in folder's place (PutCorrectedInPlace), which may
    // wait for another program that holds a folder open; cancelling stops the wait.
    [[nodiscard]] bool StartPutInPlace(std::string folder, std::string corrected);

    bool IsRunning() const { return Worker.IsRunning(); }
    // The job going, or the last one.
    WindowJob Job() const { return Doing; }
    // What the progress line counts: a fix's photos, or a run's phases.
    RunWork Work() const;
    void Cancel() { Worker.Cancel(); }
    bool CancelRequested() const { return Worker.CancelRequested(); }
    [[nodiscard]] std::optional<RunProgress> TakeProgress() { return Worker.TakeProgress(); }
    // A batch's newest progress with its site, instead of TakeProgress: it
    // takes the run's progress too, so that the next post wakes again.
    [[nodiscard]] std::optional<BatchProgress> TakeBatchProgress();
    // The same for putting the corrected photos in place.
    [[nodiscard]] std::optional<PutInPlaceProgress> TakePutInPlaceProgress();
    // After the Ended wake: waits for the worker; false when no job was going
    // (a wake that came late).
    [[nodiscard]] bool Finish();

    // The job that ended, as it ended; each rethrows what the job threw, and
    // throws std::logic_error for a result that is not there (taken, or of
    // another job).
    [[nodiscard]] CheckedRun TakeCheck();
    [[nodiscard]] FixResult TakeFix();
    [[nodiscard]] BatchResult TakeBatch();
    [[nodiscard]] std::vector<FixResult> TakeSiteFixes();
    [[nodiscard]] PutInPlaceResult TakePutInPlace();

  private:
    bool Launch(WindowJob job, std::function<void(const RunControl&)> work);
    void RethrowWhatWasThrown();

    RunOperation Check;
    FixOperation Fix;
    WindowJob Doing = WindowJob::Check;
    std::exception_ptr Thrown;
    // Written by the job, read only after Finish.
    std::optional<CheckedRun> Checked;
    std::optional<FixResult> Fixed;
    std::optional<BatchResult> Batch;
    std::optional<std::vector<FixResult>> SiteFixed;
    std::optional<PutInPlaceResult> Placed;
    LatestOf<BatchProgress> BatchNewest;
    LatestOf<PutInPlaceProgress> PlacingNewest;
    // Last, so that it is joined before the results it writes are gone.
    RunWorker Worker;
};

}  // namespace qolt
