/*
 * Estimates the time left for a batch as the current site's own estimate plus the bytes of the
 * later sites times a pace. StartSite must come first for each site, as it sets the index and
 * start time that EndSite turns into finished time and bytes. Remaining takes its pace from those
 * totals.
 */
#include "BatchEstimate.h"

namespace qolt {

BatchEstimate::BatchEstimate(std::vector<uint64_t> siteBytes) : SiteBytes(std::move(siteBytes)) {}

void BatchEstimate::StartSite(size_t site, RunClock::time_point now) {
    Index = site;
    SiteStart = now;
    Current.Start(now);
}

void BatchEstimate::Update(const RunProgress& progress, RunClock::time_point now) {
    Current.Update(progress, now);
}

void BatchEstimate::EndSite(RunClock::time_point now) {
    if (now > SiteStart) FinishedTime += now - SiteStart;
    if (Index < SiteBytes.size()) FinishedBytes += SiteBytes[Index];
}

uint64_t BatchEstimate::BytesAfter() const {
    uint64_t bytes = 0;
    for (size_t i = Index + 1; i < SiteBytes.size(); ++i) bytes += SiteBytes[i];
    return bytes;
}

std::optional<RunClock::duration> BatchEstimate::Remaining(RunClock::time_point now) const {
    const std::optional<RunClock::duration> site = Current.Remaining(now);
    if (!site) return std::nullopt;
    const uint64_t after = BytesAfter();
    if (after == 0) return site;
    // In floating point: bytes times nanoseconds overflows 64 bits.
    double nanosPerByte = 0;
    const uint64_t currentBytes = Index < SiteBytes.size() ? SiteBytes[Index] : 0;
    // With neither finished nor current bytes to divide by, the pace stays 0 and only the current
    // site's time is returned.
    if (FinishedBytes > 0) {
        nanosPerByte =
            static_cast<double>(FinishedTime.count()) / static_cast<double>(FinishedBytes);
    } else if (currentBytes > 0) {
        const RunClock::duration elapsed =
            now > SiteStart ? now - SiteStart : RunClock::duration::zero();
        // Expected time for the whole site over its bytes: 10 s gone and 30 s left for 400 bytes
        // is 0.1 s a byte, so 200 bytes still to come add 20 s.
        nanosPerByte =
            static_cast<double>((elapsed + *site).count()) / static_cast<double>(currentBytes);
    }
    return *site + RunClock::duration(static_cast<RunClock::duration::rep>(
                       nanosPerByte * static_cast<double>(after)));
}

}  // namespace qolt
