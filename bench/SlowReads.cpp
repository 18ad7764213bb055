/*
 * Adapts to the scan's optional members at compile time: a requires test on each template's
 * parameter picks the branch, and the two exported functions only pass in the concrete types.
 */
#include "SlowReads.h"

#include <chrono>
#include <string_view>
#include <thread>

namespace qolt::bench {
namespace {

// Templates, so that the benchmarks build against a scan with or without the seam.
template <typename Options>
bool InstallDelay(Options& options, unsigned delayMs) {
    // The body of a requires is checked but not run, so nothing is assigned yet.
    if constexpr (requires { options.BeforeRead = [](std::string_view) {}; }) {
        const auto delay = std::chrono::milliseconds(delayMs);
        // Captured by value, as the hook outlives this call.
        options.BeforeRead = [delay](std::string_view) { std::this_thread::sleep_for(delay); };
        return true;
    } else {
        return false;
    }
}

template <typename Result>
unsigned WorkersOf(const Result& result) {
    if constexpr (requires { static_cast<unsigned>(result.Workers); })
        return static_cast<unsigned>(result.Workers);
    else
        return 0;
}

}  // namespace

bool SlowDownReads(ScanOptions& options, unsigned delayMs) {
    return InstallDelay(options, delayMs);
}

unsigned ReportedWorkers(const ScanResult& result) {
    return WorkersOf(result);
}

}  // namespace qolt::bench
