#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BatchEstimate.h"
#include "BatchRun.h"
#include "LatestProgress.h"

namespace qolt {

// A batch's progress on its way from the worker to the window: the site with its run's.
using LatestBatchProgress = LatestOf<BatchProgress>;

// Where a batch's one progress line stands: the site going, its phase and one
// time left for the whole batch. Sites begin in order; a site whose progress
// never reached the window (an empty one) is begun and ended on the way.
class BatchProgressState {
  public:
    // The first site starts now.
    BatchProgressState(const std::vector<BatchSite>& sites, RunClock::time_point now);

    // Site (from 0) starts now, and each site before it not begun yet; an earlier one is ignored.
    void StartSite(size_t site, RunClock::time_point now);
    // Progress of progress.Site, which is begun first when it is a later site.
    void Update(const BatchProgress& progress, RunClock::time_point now);
    // Progress of the site going.
    void Update(const RunProgress& progress, RunClock::time_point now);

    size_t Site() const { return Where.Site; }
    // "第 2 / 20 个考点（第02考点）：" and the site's own line.
    std::string Text(RunClock::time_point now) const;
    // The bar's position for the site's phase, none for a busy bar.
    std::optional<int> Permille() const;

  private:
    std::vector<std::string> Names;
    BatchEstimate Estimate;
    BatchProgress Where;
};

}  // namespace qolt
