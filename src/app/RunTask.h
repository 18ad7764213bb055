#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "fix/FixPhotos.h"
#include "packer/CheckAndPack.h"
#include "run-model/ReportEntries.h"
#include "run-model/RunControl.h"
#include "window-text/LatestProgress.h"
#include "window-text/ReportFill.h"
#include "window-text/RunWork.h"

class QThread;

namespace qolt {

// The operation a run performs; CheckAndPack, or a stand-in in tests.
using RunOperation = std::function<CheckAndPackResult(const CheckAndPackRequest&)>;
// The fix a run performs; FixPhotos, or a stand-in in tests.
using FixOperation = std::function<FixResult(const FixRequest&)>;

// One run at a time on a worker thread: a check-and-pack or a fix. Progress
// and the end of the run come back as signals on the thread that owns the
// task, so its receivers only paint. Progress is coalesced: a receiver that
// falls behind gets the latest state, never a backlog.
class RunTask : public QObject {
    Q_OBJECT

  public:
    explicit RunTask(RunOperation operation, QObject* parent = nullptr);
    RunTask(RunOperation operation, FixOperation fix, QObject* parent = nullptr);
    // Cancels a run still going and waits for it, so no tool outlives the task.
    ~RunTask() override;

    // Starts a run unless one is going (then false and nothing happens). The
    // request's progress sink and cancel flag are the task's own.
    [[nodiscard]] bool Start(CheckAndPackRequest request);
    [[nodiscard]] bool StartFix(FixRequest request);
    bool IsRunning() const { return Worker != nullptr; }
    // What the run going (or the last one) does.
    RunWork Work() const { return Doing; }
    // Asks the run to stop; it ends (with its signal) as soon as it notices.
    void Cancel();
    bool CancelRequested() const;

    // The run that Finished announced: its result, or rethrows what the operation threw.
    [[nodiscard]] CheckAndPackResult TakeResult();
    // The report of the run that Finished announced, written on the worker so
    // that the window only adds it to its view. Empty when the run threw.
    [[nodiscard]] ReportFill TakeReport();
    // The failure and warning entries of that report, placed on the worker as well.
    [[nodiscard]] std::vector<ReportEntry> TakeEntries();
    // The run that FixFinished announced, likewise.
    [[nodiscard]] FixResult TakeFixResult();

  Q_SIGNALS:
    void Progressed(const qolt::RunProgress& progress);
    // A check-and-pack run has ended.
    void Finished();
    // A fix run has ended.
    void FixFinished();

  private:
    // Runs job on a new worker with the task's progress sink and cancel flag.
    bool Launch(RunWork work, std::function<void(const RunControl&)> job);
    void Post(const RunProgress& progress);
    void Deliver();
    void Ended();
    void JoinWorker();

    RunOperation Operation;
    FixOperation Fix;
    RunWork Doing = RunWork::CheckAndPack;
    QThread* Worker = nullptr;
    std::unique_ptr<CancelFlag> Cancelling;

    LatestProgress Newest;

    // Written by the worker, read only after it has ended.
    std::optional<CheckAndPackResult> Result;
    ReportFill Rendered;
    std::vector<ReportEntry> Entries;
    std::optional<FixResult> Fixed;
    std::exception_ptr Error;
};

}  // namespace qolt
