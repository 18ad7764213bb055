#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "check/RunControl.h"

namespace qolt {

using RunClock = std::chrono::steady_clock;

// How far the current phase has come, in its own unit: files while checking,
// bytes while packing and testing. Total 0: the phase reports no totals.
struct PhaseAmount {
    uint64_t Done = 0;
    uint64_t Total = 0;
};
PhaseAmount AmountOf(const RunProgress& progress);

// Every file is checked, and the run has not yet reported what comes next.
bool CheckComplete(const RunProgress& progress);

// Time spent in the current phase and the time it still needs, judged from how
// fast the phase has gone so far.
class RunEstimate {
  public:
    // A new run starts its first phase now.
    void Start(RunClock::time_point now);
    // A phase other than the last one seen starts now; so does the wait after a
    // complete check, which is timed on its own.
    void Update(const RunProgress& progress, RunClock::time_point now);

    const RunProgress& Latest() const { return Last; }
    RunClock::duration PhaseElapsed(RunClock::time_point now) const;
    // None while the phase has no totals, has done nothing yet, has run for
    // under a second (too little to judge its pace by), or is complete.
    std::optional<RunClock::duration> Remaining(RunClock::time_point now) const;

  private:
    RunProgress Last;
    RunClock::time_point PhaseStart{};
};

}  // namespace qolt
