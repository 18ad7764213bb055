#pragma once

#include <QObject>
#include <cstddef>
#include <string>
#include <vector>

#include "run-front/WindowRuns.h"

namespace qolt {

// The window's runs (WindowRuns) with Qt's wakes: progress and each end come
// back as signals on the thread that owns the task, so that its receivers only paint.
class RunTask : public QObject {
    Q_OBJECT

  public:
    explicit RunTask(RunOperation operation, QObject* parent = nullptr);
    RunTask(RunOperation operation, FixOperation fix, QObject* parent = nullptr);

    // Each starts unless a run is going (then false, and nothing happens).
    [[nodiscard]] bool Start(CheckAndPackRequest request);
    [[nodiscard]] bool StartFix(FixRequest request);
    [[nodiscard]] bool StartBatch(BatchRequest request);
    [[nodiscard]] bool StartSiteFixes(std::vector<std::string> folders);
    [[nodiscard]] bool StartPutInPlace(std::string folder, std::string corrected);
    bool IsRunning() const { return Runs.IsRunning(); }
    WindowJob Job() const { return Runs.Job(); }
    RunWork Work() const { return Runs.Work(); }
    void Cancel() { Runs.Cancel(); }
    bool CancelRequested() const { return Runs.CancelRequested(); }

    // What the signals announced; see WindowRuns.
    [[nodiscard]] CheckedRun TakeCheck() { return Runs.TakeCheck(); }
    [[nodiscard]] FixResult TakeFixResult() { return Runs.TakeFix(); }
    [[nodiscard]] BatchResult TakeBatch() { return Runs.TakeBatch(); }
    [[nodiscard]] std::vector<FixResult> TakeSiteFixes() { return Runs.TakeSiteFixes(); }
    [[nodiscard]] PutInPlaceResult TakePutInPlace() { return Runs.TakePutInPlace(); }

  Q_SIGNALS:
    void Progressed(const qolt::RunProgress& progress);
    void PutInPlaceProgressed(const qolt::PutInPlaceProgress& progress);
    // A batch's site (from 0) is about to start.
    void SiteStarting(size_t site);
    // A check-and-pack, a fix, a batch, the fixes of its sites have ended.
    void Finished();
    void FixFinished();
    void BatchFinished();
    void SiteFixesFinished();
    void PutInPlaceFinished();

  private:
    void Deliver();
    void Ended();

    WindowRuns Runs;
};

}  // namespace qolt
