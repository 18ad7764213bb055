/*
 * Runs a window's long jobs on one worker and keeps what each produces until the window takes it.
 * A Start method wraps its request in a lambda for Launch, which refuses while the worker is
 * running, empties what the last job left and starts the worker. The lambda fills its own result
 * slot on the worker's thread, so order alone keeps the two threads apart: Finish first, then the
 * matching Take. Progress goes through the worker and the two LatestOf members instead, and can be
 * taken while the job is going.
 */
#include "WindowRuns.h"

#include <stdexcept>
#include <utility>

namespace qolt {
namespace {

// Moves the result out and empties the slot, so a second take throws rather than returning a
// moved-from value; what names the job in that error.
template <typename Result>
Result Taken(std::optional<Result>& slot, const char* what) {
    if (!slot) throw std::logic_error(std::string("WindowRuns: no ") + what + " has ended");
    Result result = std::move(*slot);
    slot.reset();
    return result;
}

}  // namespace

WindowRuns::WindowRuns(RunOperation check, FixOperation fix, WorkerWakes wakes)
    : Check(check ? std::move(check) : RunOperation(CheckAndPack)),
      Fix(fix ? std::move(fix) : FixOperation(FixPhotos)),
      Worker(std::move(wakes)) {}

// Putting photos in place and a batch count as CheckAndPack here; only the two kinds of fix count
// photos.
RunWork WindowRuns::Work() const {
    return Doing == WindowJob::Fix || Doing == WindowJob::SiteFixes ? RunWork::Fix
                                                                    : RunWork::CheckAndPack;
}

bool WindowRuns::Launch(WindowJob job, std::function<void(const RunControl&)> work) {
    // Tested before anything is reset, because a job that is going may be writing these members on
    // the worker's thread.
    if (Worker.IsRunning()) return false;
    Doing = job;
    // From here on, a result or exception of the last job that was not taken is lost.
    Thrown = nullptr;
    Checked.reset();
    Fixed.reset();
    Batch.reset();
    SiteFixed.reset();
    Placed.reset();
    // Progress left over from the last job would otherwise be taken for this one's.
    BatchNewest.Reset();
    PlacingNewest.Reset();
    return Worker.Start(std::move(work));
}

bool WindowRuns::StartCheck(CheckAndPackRequest request) {
    return Launch(WindowJob::Check,
                  [this, request = std::move(request)](const RunControl& control) mutable {
                      // The control reaches the job only when it runs, so it is set on the
                      // captured copy of the request, which is why the lambda is mutable.
                      request.Control = control;
                      CheckedRun run{Check(request), {}, {}};
                      // The report and the entries are both made from the session inside
                      // run.Result, so the operation has to come first.
                      run.Report = ReportFill(run.Result.Session, run.Result.Outcome);
                      run.Entries = ReportEntries(run.Result.Session);
                      // Stored last: if any step above throws, the slot stays empty and no
                      // half-made run can be taken.
                      Checked = std::move(run);
                  });
}

bool WindowRuns::StartFix(FixRequest request) {
    return Launch(WindowJob::Fix,
                  [this, request = std::move(request)](const RunControl& control) mutable {
                      request.Control = control;
                      Fixed = Fix(request);
                  });
}

bool WindowRuns::StartBatch(BatchRequest request) {
    return Launch(WindowJob::Batch,
                  [this, request = std::move(request)](const RunControl& control) mutable {
                      request.Cancel = control.Cancel;
                      // Holds its own copy of control, and posts the batch's progress before
                      // reporting the run's, so that a window woken by the report finds it there.
                      request.Progress = [this, control](const BatchProgress& progress) {
                          // The run's progress wakes the window for both.
                          static_cast<void>(BatchNewest.Post(progress));
                          control.Report(progress.Run);
                      };
                      // Replaces any operation the caller put in the request, so a batch uses the
                      // same check as StartCheck.
                      request.Operation = Check;
                      Batch = RunBatch(request);
                  });
}

bool WindowRuns::StartSiteFixes(std::vector<std::string> folders) {
    return Launch(WindowJob::SiteFixes,
                  [this, folders = std::move(folders)](const RunControl& control) {
                      std::vector<FixResult> fixes;
                      for (const std::string& folder : folders) {
                          // Asked before each folder, so the results follow the folders' order but
                          // may be fewer: cancelling during the second of three gives no entry for
                          // the third.
                          if (control.Cancelled()) break;
                          FixRequest request;
                          request.Folder = folder;
                          request.Control = control;
                          fixes.push_back(Fix(request));
                      }
                      // If a fix throws, this is not reached and the results of the earlier
                      // folders go with the local vector.
                      SiteFixed = std::move(fixes);
                  });
}

bool WindowRuns::StartPutInPlace(std::string folder, std::string corrected) {
    return Launch(WindowJob::PutInPlace,
                  [this, folder = std::move(folder),
                   corrected = std::move(corrected)](const RunControl& control) {
                      PutInPlaceWatch watch;
                      watch.Cancel = control.Cancel;
                      watch.Waiting = [this, control](const std::string& held) {
                          // The run's progress wakes the window for it.
                          static_cast<void>(PlacingNewest.Post({held}));
                          // An empty progress, reported only for its wake; the held folder is in
                          // PlacingNewest.
                          control.Report({});
                      };
                      Placed = PutCorrectedInPlace(folder, corrected, {}, std::move(watch));
                  });
}

std::optional<BatchProgress> WindowRuns::TakeBatchProgress() {
    // First the run's, whose post wakes: a batch's progress posted meanwhile
    // is taken below, or wakes again.
    static_cast<void>(Worker.TakeProgress());
    return BatchNewest.Take();
}

std::optional<PutInPlaceProgress> WindowRuns::TakePutInPlaceProgress() {
    // As for a batch: the run's post first, which wakes.
    static_cast<void>(Worker.TakeProgress());
    return PlacingNewest.Take();
}

bool WindowRuns::Finish() {
    if (!Worker.IsRunning()) return false;
    // Kept rather than thrown here, so that the caller meets it in the Take method.
    Thrown = Worker.Finish();
    return true;
}

void WindowRuns::RethrowWhatWasThrown() {
    // The exchange clears Thrown before throwing, so the exception comes out once; a later take
    // finds an empty slot and throws std::logic_error.
    if (Thrown) std::rethrow_exception(std::exchange(Thrown, nullptr));
}

CheckedRun WindowRuns::TakeCheck() {
    RethrowWhatWasThrown();
    return Taken(Checked, "check");
}

FixResult WindowRuns::TakeFix() {
    RethrowWhatWasThrown();
    return Taken(Fixed, "fix");
}

BatchResult WindowRuns::TakeBatch() {
    RethrowWhatWasThrown();
    return Taken(Batch, "batch");
}

std::vector<FixResult> WindowRuns::TakeSiteFixes() {
    RethrowWhatWasThrown();
    return Taken(SiteFixed, "fix of sites");
}

PutInPlaceResult WindowRuns::TakePutInPlace() {
    RethrowWhatWasThrown();
    return Taken(Placed, "put-in-place");
}

}  // namespace qolt
