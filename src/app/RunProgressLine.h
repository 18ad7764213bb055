#pragma once

#include <QFrame>
#include <optional>
#include <string>
#include <vector>

#include "run-front/BatchProgressState.h"
#include "run-front/BatchSites.h"
#include "run-front/RunEstimate.h"
#include "run-front/RunWork.h"
#include "run-model/RunControl.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qolt {

// The line that stands over the foot of the empty report while a run is going:
// a bar, the count with the time left, and 取消. Hidden otherwise.
class RunProgressLine : public QFrame {
    Q_OBJECT

  public:
    explicit RunProgressLine(QWidget* parent);

    QProgressBar* Bar = nullptr;
    QLabel* Text = nullptr;
    QPushButton* CancelButton = nullptr;

    // Shows the line for a run that starts now.
    void Begin(RunClock::time_point now, RunWork work = RunWork::CheckAndPack);
    void Update(const RunProgress& progress, RunClock::time_point now);
    // Redraws the times; a timer calls it while the line is shown.
    void Refresh(RunClock::time_point now);
    // The run was asked to stop and has not ended yet.
    void ShowCancelling();
    // The run has ended and its report is being added to the view: linesAdded of lineCount.
    void ShowFilling(size_t linesAdded, size_t lineCount);
    void End();
    // A batch of these sites starts now: one line for all of them, each site
    // begun with StartSite, the time left the whole batch's.
    void BeginBatch(RunClock::time_point now, const std::vector<BatchSite>& sites);
    void StartSite(size_t site, RunClock::time_point now);
    // Putting the corrected photos in place starts now: what it waits for, if
    // anything, by the held folder's name as it may be shown.
    void BeginPutInPlace(RunClock::time_point now);
    void ShowHeldFolder(const QString& shownName);

  private:
    RunEstimate Estimate;
    std::optional<BatchProgressState> Batch;
    std::optional<QString> HeldFolder;  // set while putting photos in place
    RunWork Work = RunWork::CheckAndPack;
    QTimer* Ticker = nullptr;
    bool Cancelling = false;
    bool Filling = false;
};

}  // namespace qolt
