#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CheckSession.h"

namespace qolt {

// One numbered entry of the report's failure or warning block, and where its
// line lies in the report that WriteReport writes for the session: byte
// offsets from the report's first byte, from its number to the end of its reason.
struct ReportEntry {
    CheckEntry Entry;
    int32_t Number = 0;
    size_t Start = 0;
    size_t Length = 0;
};

// Every entry the report lists, failures first, in the report's order.
std::vector<ReportEntry> ReportEntries(const CheckSession& session);

// The entry that holds the byte at offset, or whose text ends right there (a
// point over the right half of its last character); null when none does.
const ReportEntry* EntryAt(const std::vector<ReportEntry>& entries, size_t offset);

}  // namespace qolt
