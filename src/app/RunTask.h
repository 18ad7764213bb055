#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "check/RunControl.h"
#include "packer/CheckAndPack.h"

class QThread;

namespace qolt {

// The operation a run performs; CheckAndPack, or a stand-in in tests.
using RunOperation = std::function<CheckAndPackResult(const CheckAndPackRequest&)>;

// One check-and-pack run at a time on a worker thread. Progress and the end of
// the run come back as signals on the thread that owns the task, so its
// receivers only paint. Progress is coalesced: a receiver that falls behind
// gets the latest state, never a backlog.
class RunTask : public QObject {
    Q_OBJECT

  public:
    explicit RunTask(RunOperation operation, QObject* parent = nullptr);
    // Cancels a run still going and waits for it, so no tool outlives the task.
    ~RunTask() override;

    // Starts a run unless one is going (then false and nothing happens). The
    // request's progress sink and cancel flag are the task's own.
    bool Start(CheckAndPackRequest request);
    bool IsRunning() const { return Worker != nullptr; }
    // Asks the run to stop; it ends (with Finished) as soon as it notices.
    void Cancel();
    bool CancelRequested() const;

    // The run that Finished announced: its result, or rethrows what the operation threw.
    CheckAndPackResult TakeResult();

  Q_SIGNALS:
    void Progressed(const qolt::RunProgress& progress);
    void Finished();

  private:
    void Post(const RunProgress& progress);
    void Deliver();
    void Ended();
    void JoinWorker();

    RunOperation Operation;
    QThread* Worker = nullptr;
    std::unique_ptr<CancelFlag> Cancelling;

    std::mutex ProgressGuard;
    RunProgress Latest;
    bool DeliveryPending = false;

    // Written by the worker, read only after it has ended.
    std::optional<CheckAndPackResult> Result;
    std::exception_ptr Error;
};

}  // namespace qolt
