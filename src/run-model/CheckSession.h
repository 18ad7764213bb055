#pragma once

#include <cstdint>
#include <vector>

#include "CheckEntry.h"

namespace qolt {

// The tallies and the listed entries of one check run.
struct CheckSession {
    int32_t FailCount = 0;
    int32_t WarnCount = 0;
    int32_t PassCount = 0;
    // The failures and the warnings in the order they were found: what the
    // report lists. A pass is only counted.
    std::vector<CheckEntry> Entries;
};

// Clears the counters and the entries; the view is cleared by its owner.
void ResetSession(CheckSession& session);

// Lists a failure or a warning without counting it; a pass is not listed.
void ListEntry(CheckSession& session, CheckEntry entry);

// Adds 1 to the counter of the entry's verdict and lists it.
void RecordEntry(CheckSession& session, CheckEntry entry);

}  // namespace qolt
