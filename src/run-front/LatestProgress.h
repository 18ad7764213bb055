#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "run-model/RunControl.h"

namespace qolt {

// Hands a worker's progress to the window's thread. A window that falls behind
// gets the newest state, never a backlog: a burst of reports wakes it once.
template <typename Progress>
class LatestOf {
  public:
    // Keeps progress as the newest; true when the reader is to be woken for it.
    [[nodiscard]] bool Post(const Progress& progress) {
        const std::lock_guard lock(Guard);
        Latest = progress;
        return !std::exchange(Pending, true);
    }
    // The newest progress posted since the last take; the next post wakes again.
    [[nodiscard]] std::optional<Progress> Take() {
        const std::lock_guard lock(Guard);
        if (!std::exchange(Pending, false)) return std::nullopt;
        return Latest;
    }
    // Forgets what was posted, for a new run.
    void Reset() {
        const std::lock_guard lock(Guard);
        Latest = Progress{};
        Pending = false;
    }

  private:
    std::mutex Guard;
    Progress Latest{};
    bool Pending = false;
};

using LatestProgress = LatestOf<RunProgress>;

}  // namespace qolt
