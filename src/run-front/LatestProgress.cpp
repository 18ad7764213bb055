/*
 * Holds a single progress and a pending flag under one mutex, so a later post replaces an earlier
 * one.
 */
#include "LatestProgress.h"

#include <utility>

namespace qolt {

bool LatestProgress::Post(const RunProgress& progress) {
    const std::lock_guard lock(Guard);
    Latest = progress;
    // Tests the old flag: of three posts before a take, only the first returns true.
    return !std::exchange(Pending, true);
}

std::optional<RunProgress> LatestProgress::Take() {
    const std::lock_guard lock(Guard);
    if (!std::exchange(Pending, false)) return std::nullopt;
    return Latest;
}

void LatestProgress::Reset() {
    const std::lock_guard lock(Guard);
    Latest = RunProgress{};
    Pending = false;
}

}  // namespace qolt
