#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace qolt {

enum class RunPhase { Checking, Packing, Testing };

// Where one check-and-pack run stands. Totals are 0 while unknown; during
// packing and testing only the bytes move.
struct RunProgress {
    RunPhase Phase = RunPhase::Checking;
    uint64_t FilesDone = 0;
    uint64_t FilesTotal = 0;
    uint64_t BytesDone = 0;
    uint64_t BytesTotal = 0;
    // Of FilesTotal, those whose bytes BytesTotal does not hold yet: the check
    // learns a photo's size as it opens it, so its byte total grows (and never
    // shrinks) until this is 0.
    uint64_t FilesUnsized = 0;
};

// Set from any thread; a run looks at it between files and while a tool runs.
class CancelFlag {
  public:
    void Request() { Requested.store(true, std::memory_order_relaxed); }
    bool IsRequested() const { return Requested.load(std::memory_order_relaxed); }

  private:
    std::atomic<bool> Requested{false};
};

// Progress arrives on the thread doing the work, in order; the sink must be
// quick and must not throw. Either member may be empty.
struct RunControl {
    std::function<void(const RunProgress&)> Progress;
    const CancelFlag* Cancel = nullptr;

    bool Cancelled() const { return Cancel && Cancel->IsRequested(); }
    void Report(const RunProgress& progress) const {
        if (Progress) Progress(progress);
    }
};

}  // namespace qolt
