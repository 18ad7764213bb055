#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "RunWork.h"
#include "run-model/RunControl.h"

namespace qolt {

using RunClock = std::chrono::steady_clock;

// How far the current phase has come, in its own unit: files while checking,
// bytes while packing and testing. Total 0: the phase reports no totals.
struct PhaseAmount {
    uint64_t Done = 0;
    uint64_t Total = 0;
};
[[nodiscard]] PhaseAmount AmountOf(const RunProgress& progress);

// Every file is checked, and the run has not yet reported what comes next.
[[nodiscard]] bool CheckComplete(const RunProgress& progress);
// The archiver has written every byte and is still running: the archive is
// being flushed to disk.
[[nodiscard]] bool PackFlushing(const RunProgress& progress);
// What the progress shows meanwhile.
inline constexpr const char* FlushText = "正在写入磁盘…";

// The one estimate of the time a whole run still needs, used by every front
// end. The share of a phase done is judged by bytes where they are counted
// (files otherwise); the check, the pack and the test each handle the photos'
// bytes once, so the phases still to come are estimated at the pace of the
// phase going now. A fix has no phases after its own.
class RunEstimate {
  public:
    // A new run starts its first phase now.
    void Start(RunClock::time_point now, RunWork work = RunWork::CheckAndPack);
    // A phase other than the last one seen starts now; so do the wait after a
    // complete check and the flush after a complete pack, each timed on its own.
    void Update(const RunProgress& progress, RunClock::time_point now);

    const RunProgress& Latest() const { return Last; }
    RunClock::duration PhaseElapsed(RunClock::time_point now) const;
    // The time left for the whole run. None while the current phase has no
    // totals or has done nothing yet, during its first second (too little to
    // judge its pace by), and in the wait after the check.
    std::optional<RunClock::duration> Remaining(RunClock::time_point now) const;

  private:
    // The share of the current phase done, when it can be told.
    std::optional<double> ShareDone() const;
    // Phases that follow the current one, each as long as it.
    int PhasesAfter() const;

    RunWork Work = RunWork::CheckAndPack;
    RunProgress Last;
    RunClock::time_point PhaseStart{};
    // How long the pack took to write its bytes, for the test still to come.
    std::optional<RunClock::duration> PackWriting;
};

}  // namespace qolt
