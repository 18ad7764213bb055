#pragma once

#include <QObject>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RunTask.h"
#include "window-text/BatchRun.h"
#include "window-text/LatestProgress.h"

class QThread;

namespace qolt {

// A batch of sites on a worker thread, or the fixes of several sites one after
// the other. Progress comes back coalesced on the owner's thread, as RunTask's.
class BatchTask : public QObject {
    Q_OBJECT

  public:
    BatchTask(SiteOperation operation, FixOperation fix, QObject* parent = nullptr);
    // Cancels a batch still going and waits for it, so no tool outlives the task.
    ~BatchTask() override;

    // The request's cancel flag and sinks are the task's own.
    [[nodiscard]] bool Start(BatchRequest request);
    [[nodiscard]] bool StartFixes(std::vector<std::string> folders);
    bool IsRunning() const { return Worker != nullptr; }
    void Cancel();

    // Rethrows what the batch threw.
    [[nodiscard]] BatchResult TakeResult();
    [[nodiscard]] std::vector<FixResult> TakeFixes();

  Q_SIGNALS:
    void SiteStarting(size_t site);
    void Progressed(const qolt::RunProgress& progress);
    void Finished();
    void FixesFinished();

  private:
    bool Launch(std::function<void()> job);
    void Post(const RunProgress& progress);
    void Deliver();
    void Ended();
    void JoinWorker();

    SiteOperation Operation;
    FixOperation Fix;
    bool Fixing = false;
    QThread* Worker = nullptr;
    std::unique_ptr<CancelFlag> Cancelling;

    LatestProgress Newest;

    // Written by the worker, read only after it has ended.
    std::optional<BatchResult> Result;
    std::vector<FixResult> Fixed;
    std::exception_ptr Error;
};

}  // namespace qolt
