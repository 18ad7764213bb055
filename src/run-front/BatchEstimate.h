#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "RunEstimate.h"

namespace qolt {

// The one time left for a whole batch: the current site's own estimate, and
// the sites still to come at the pace, per photo byte, of the sites finished
// (of the current one while none has finished).
class BatchEstimate {
  public:
    explicit BatchEstimate(std::vector<uint64_t> siteBytes);

    void StartSite(size_t site, RunClock::time_point now);
    void Update(const RunProgress& progress, RunClock::time_point now);
    void EndSite(RunClock::time_point now);

    const RunEstimate& Site() const { return Current; }
    // None while the current site's estimate cannot be told.
    std::optional<RunClock::duration> Remaining(RunClock::time_point now) const;

  private:
    uint64_t BytesAfter() const;

    std::vector<uint64_t> SiteBytes;
    size_t Index = 0;
    RunEstimate Current;
    RunClock::time_point SiteStart{};
    RunClock::duration FinishedTime{};
    uint64_t FinishedBytes = 0;
};

}  // namespace qolt
