#pragma once

#include <mutex>
#include <optional>

#include "run-model/RunControl.h"

namespace qolt {

// Hands a worker's progress to the window's thread. A window that falls behind
// gets the newest state, never a backlog: a burst of reports wakes it once.
class LatestProgress {
  public:
    // Keeps progress as the newest; true when the reader is to be woken for it.
    [[nodiscard]] bool Post(const RunProgress& progress);
    // The newest progress posted since the last take; the next post wakes again.
    [[nodiscard]] std::optional<RunProgress> Take();
    // Forgets what was posted, for a new run.
    void Reset();

  private:
    std::mutex Guard;
    RunProgress Latest;
    bool Pending = false;
};

}  // namespace qolt
