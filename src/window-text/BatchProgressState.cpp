/*
 * Keeps the site a batch has reached in step with its time estimate and turns both into the
 * progress line and the bar's position. Progress only moves forward: news of a later site ends and
 * starts the sites up to it before it reaches the estimate. The run's own figures are kept in the
 * estimate, not in Where, and are joined in when the text is asked for.
 */
#include "BatchProgressState.h"

#include "BatchProgressText.h"
#include "ProgressText.h"

namespace qolt {

namespace {

std::vector<uint64_t> BytesOf(const std::vector<BatchSite>& sites) {
    std::vector<uint64_t> bytes;
    for (const BatchSite& site : sites) bytes.push_back(site.PhotoBytes);
    return bytes;
}

std::vector<std::string> NamesOf(const std::vector<BatchSite>& sites) {
    std::vector<std::string> names;
    for (const BatchSite& site : sites) names.push_back(site.Name);
    return names;
}

}  // namespace

BatchProgressState::BatchProgressState(const std::vector<BatchSite>& sites,
                                       RunClock::time_point now)
    : Names(NamesOf(sites)), Estimate(BytesOf(sites)) {
    Where.SiteCount = Names.size();
    // A batch without sites keeps an empty name, as front() needs an element.
    if (!Names.empty()) Where.SiteName = Names.front();
    Estimate.StartSite(0, now);
}

void BatchProgressState::StartSite(size_t site, RunClock::time_point now) {
    // Going from site 1 to site 3 ends 1, starts and ends 2, then starts 3, all at the same now,
    // so a skipped site takes no time. A number past the end stops at the last site. Adding 1 on
    // the left, not subtracting it from the size, keeps an empty list from wrapping around.
    while (Where.Site < site && Where.Site + 1 < Names.size()) {
        Estimate.EndSite(now);
        ++Where.Site;
        Where.SiteName = Names[Where.Site];
        Estimate.StartSite(Where.Site, now);
    }
}

void BatchProgressState::Update(const BatchProgress& progress, RunClock::time_point now) {
    // Late news of a site already ended would set the next one's estimate back.
    if (progress.Site < Where.Site) return;
    StartSite(progress.Site, now);
    Update(progress.Run, now);
}

void BatchProgressState::Update(const RunProgress& progress, RunClock::time_point now) {
    Estimate.Update(progress, now);
}

std::string BatchProgressState::Text(RunClock::time_point now) const {
    BatchProgress shown = Where;
    shown.Run = Estimate.Site().Latest();
    return BatchProgressLineText(shown, Estimate.Site().PhaseElapsed(now), Estimate.Remaining(now));
}

std::optional<int> BatchProgressState::Permille() const {
    return ProgressPermille(Estimate.Site().Latest());
}

}  // namespace qolt
