#include "run-model/ReportEntries.h"

#include <algorithm>

#include "ReportBlocks.h"
#include "WriteReport.h"

namespace qolt {
namespace {

// Adds the block's entries, placed from base; returns the block's size.
size_t AddBlock(std::vector<ReportEntry>& entries, const CheckSession& session,
                CheckVerdict verdict, size_t base) {
    const auto placed = [&](const CheckEntry& entry, int32_t number, size_t start, size_t length) {
        entries.push_back({entry, number, base + start, length});
    };
    return BlockText(session, verdict, placed).size();
}

}  // namespace

std::vector<ReportEntry> ReportEntries(const CheckSession& session) {
    std::vector<ReportEntry> entries;
    const size_t failBlock = AddBlock(entries, session, CheckVerdict::Failed, 0);
    // As WriteReport lays them out: the failure block's line, its separator
    // when something failed, then the warning block's line.
    size_t warnBase = failBlock + 2;
    if (session.FailCount != 0) warnBase += ReportSeparator.size() + 2;
    AddBlock(entries, session, CheckVerdict::Warned, warnBase);
    return entries;
}

const ReportEntry* EntryAt(const std::vector<ReportEntry>& entries, size_t offset) {
    // The entries lie in the report's order, none inside another.
    const auto after =
        std::upper_bound(entries.begin(), entries.end(), offset,
                         [](size_t at, const ReportEntry& entry) { return at < entry.Start; });
    if (after == entries.begin()) return nullptr;
    const ReportEntry& entry = *(after - 1);
    return offset <= entry.Start + entry.Length ? &entry : nullptr;
}

}  // namespace qolt
