/*
 * Times the current phase and projects what is left from its average pace so far. Update restarts
 * the clock when the phase changes or the check becomes complete, and Remaining sets the latest
 * progress against that clock. Start has to come first in each run, or the previous run's figures
 * carry over.
 */
#include "RunEstimate.h"

namespace qolt {

bool CheckComplete(const RunProgress& progress) {
    // A total of 0 means unknown, so 0 of 0 files is not complete.
    return progress.Phase == RunPhase::Checking && progress.FilesTotal > 0 &&
           progress.FilesDone >= progress.FilesTotal;
}

PhaseAmount AmountOf(const RunProgress& progress) {
    if (progress.Phase == RunPhase::Checking) return {progress.FilesDone, progress.FilesTotal};
    return {progress.BytesDone, progress.BytesTotal};
}

void RunEstimate::Start(RunClock::time_point now) {
    Last = RunProgress{};
    PhaseStart = now;
}

void RunEstimate::Update(const RunProgress& progress, RunClock::time_point now) {
    if (progress.Phase != Last.Phase || CheckComplete(progress) != CheckComplete(Last))
        PhaseStart = now;
    Last = progress;
}

RunClock::duration RunEstimate::PhaseElapsed(RunClock::time_point now) const {
    // A now earlier than the phase's start counts as no time, not as a negative one.
    return now > PhaseStart ? now - PhaseStart : RunClock::duration::zero();
}

// With 200 of 800 bytes done after 10 seconds, 600 / 200 * 10 gives 30 seconds left.
std::optional<RunClock::duration> RunEstimate::Remaining(RunClock::time_point now) const {
    const PhaseAmount amount = AmountOf(Last);
    // Done of 0 would divide by zero below. A complete check has to leave here, or the next test
    // would report zero time left while the run goes on.
    if (amount.Total == 0 || amount.Done == 0 || CheckComplete(Last)) return std::nullopt;
    // This also keeps the unsigned subtraction below from wrapping.
    if (amount.Done >= amount.Total) return RunClock::duration::zero();
    const RunClock::duration elapsed = PhaseElapsed(now);
    if (elapsed < std::chrono::seconds(1)) return std::nullopt;
    // In floating point: bytes times nanoseconds overflows 64 bits.
    const double left = static_cast<double>(amount.Total - amount.Done) /
                        static_cast<double>(amount.Done) * static_cast<double>(elapsed.count());
    return RunClock::duration(static_cast<RunClock::duration::rep>(left));
}

}  // namespace qolt
