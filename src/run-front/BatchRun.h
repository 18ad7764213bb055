#pragma once

#include <functional>
#include <string>
#include <vector>

#include "BatchSites.h"
#include "packer/CheckAndPack.h"

namespace qolt {

// Where a batch stands: site Site (from 0) of SiteCount, and that site's run.
struct BatchProgress {
    size_t Site = 0;
    size_t SiteCount = 0;
    std::string SiteName;
    RunProgress Run;
};

struct SiteRun {
    BatchSite Site;
    CheckAndPackResult Result;
};

using SiteOperation = std::function<CheckAndPackResult(const CheckAndPackRequest&)>;

struct BatchRequest {
    std::vector<BatchSite> Sites;  // in the order to run them
    std::string ProgramDir;        // ending with the delimiter; the tools are in its "bin/"
    const CancelFlag* Cancel = nullptr;
    // On the thread running the batch, as RunControl's sink; quick, never throwing.
    std::function<void(const BatchProgress&)> Progress;
    // A site's run is about to start.
    std::function<void(size_t site)> SiteStarting;
    // A site has ended, before the next one starts.
    std::function<void(const SiteRun&)> SiteEnded;
    unsigned CheckWorkers = 0;
    SiteOperation Operation;  // empty: CheckAndPack
};

struct BatchResult {
    std::vector<SiteRun> Runs;  // the sites that ran, in order; a cancelled one last
    size_t SiteCount = 0;
    bool Cancelled = false;
    // Why the batch stopped before its end: a site's reason that would fail every
    // site (no password, a tool missing, the parent unwritable, a full disk).
    std::string StopReason;
};

// Runs each site's check-and-pack, one after the other. A site that fails never
// stops the others; a cancel ends the batch with the current site (whose own run
// keeps its earlier archive) and leaves every finished site's archive in place.
[[nodiscard]] BatchResult RunBatch(const BatchRequest& request);

// Whether what made this run fail would fail every other site beside it too.
[[nodiscard]] bool FailsEverySite(const CheckAndPackResult& result, const std::string& programDir);

}  // namespace qolt
