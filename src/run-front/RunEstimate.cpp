/*
 * Estimates the time left by stretching the pace of the current phase over its remainder and the
 * phases after it. Start resets the state for a run; each Update then compares the new progress
 * with the last one and restarts the phase clock when the phase changes or a wait begins.
 * Remaining only reads that state, so it can be asked at any moment between updates.
 */
#include "RunEstimate.h"

#include <algorithm>

namespace qolt {

bool CheckComplete(const RunProgress& progress) {
    return progress.Phase == RunPhase::Checking && progress.FilesTotal > 0 &&
           progress.FilesDone >= progress.FilesTotal;
}

bool PackFlushing(const RunProgress& progress) {
    return progress.Phase == RunPhase::Packing && progress.BytesTotal > 0 &&
           progress.BytesDone >= progress.BytesTotal;
}

PhaseAmount AmountOf(const RunProgress& progress) {
    if (progress.Phase == RunPhase::Checking) return {progress.FilesDone, progress.FilesTotal};
    return {progress.BytesDone, progress.BytesTotal};
}

void RunEstimate::Start(RunClock::time_point now, RunWork work) {
    Work = work;
    Last = RunProgress{};
    PhaseStart = now;
    PackWriting.reset();
}

void RunEstimate::Update(const RunProgress& progress, RunClock::time_point now) {
    // Measured before PhaseStart moves below, or it would come out as zero. If the first progress
    // seen of the pack is already complete, the clock still belongs to the earlier phase, so
    // nothing is recorded.
    if (PackFlushing(progress) && !PackFlushing(Last) && progress.Phase == Last.Phase)
        PackWriting = PhaseElapsed(now);
    if (progress.Phase != Last.Phase || CheckComplete(progress) != CheckComplete(Last) ||
        PackFlushing(progress) != PackFlushing(Last))
        PhaseStart = now;
    Last = progress;
}

RunClock::duration RunEstimate::PhaseElapsed(RunClock::time_point now) const {
    // A time before the phase's start counts as zero, never as negative.
    return now > PhaseStart ? now - PhaseStart : RunClock::duration::zero();
}

std::optional<double> RunEstimate::ShareDone() const {
    const RunProgress& p = Last;
    // A fix and a check without sizes count files; the check counts the bytes it has read.
    if (Work == RunWork::CheckAndPack && p.BytesTotal > 0 &&
        (p.FilesUnsized == 0 || p.FilesUnsized < p.FilesTotal)) {
        // A byte total that is still growing holds the files sized so far; the
        // others are taken at their mean.
        const auto sized = static_cast<double>(p.FilesTotal - p.FilesUnsized);
        // With 8 of 10 files sized at 80 MB together, the total is taken as 80 * 10 / 8 = 100 MB,
        // so 25 MB read is a share of 0.25.
        const double total = p.FilesUnsized == 0 ? static_cast<double>(p.BytesTotal)
                                                 : static_cast<double>(p.BytesTotal) *
                                                       static_cast<double>(p.FilesTotal) / sized;
        return std::min(static_cast<double>(p.BytesDone), total) / total;
    }
    if (p.Phase == RunPhase::Checking && p.FilesTotal > 0)
        return static_cast<double>(std::min(p.FilesDone, p.FilesTotal)) /
               static_cast<double>(p.FilesTotal);
    return std::nullopt;
}

int RunEstimate::PhasesAfter() const {
    if (Work == RunWork::Fix) return 0;
    switch (Last.Phase) {
        case RunPhase::Checking:
            return 2;
        case RunPhase::Packing:
            return 1;
        case RunPhase::Testing:
            return 0;
    }
    return 0;
}

std::optional<RunClock::duration> RunEstimate::Remaining(RunClock::time_point now) const {
    if (Work == RunWork::CheckAndPack && CheckComplete(Last)) return std::nullopt;
    const RunClock::duration elapsed = PhaseElapsed(now);
    if (Work == RunWork::CheckAndPack && PackFlushing(Last)) {
        // What the flush takes cannot be told; the test reads what the pack wrote.
        if (!PackWriting) return std::nullopt;
        // The pack's writing time stands for the test's; it does not count down while the flush
        // lasts.
        return *PackWriting;
    }
    const std::optional<double> share = ShareDone();
    if (!share) return std::nullopt;
    // The phase's work is done, so its elapsed time is its full length and only later phases
    // remain: none for a fix or the test.
    if (*share >= 1.0) return elapsed * PhasesAfter();
    if (*share <= 0.0 || elapsed < std::chrono::seconds(1)) return std::nullopt;
    // In floating point: bytes times nanoseconds overflows 64 bits.
    const double phase = static_cast<double>(elapsed.count()) / *share;
    // 10 s into a check at share 0.25, the phase is put at 40 s, leaving 30 s of it plus two more
    // of 40 s: 110 s.
    const double left = phase - static_cast<double>(elapsed.count()) + phase * PhasesAfter();
    return RunClock::duration(static_cast<RunClock::duration::rep>(left));
}

}  // namespace qolt
