#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "run-model/CheckSession.h"

namespace qolt {

// One numbered entry of a report's failure or warning block: "N) name   message".
struct ReportEntry {
    bool Failure = false;  // else a warning
    int Number = 0;
    std::string Name;  // the file's name as the report shows it (UTF-8)
    // The entry's bytes in the view's text, from its number to the end of its message.
    size_t Start = 0;
    size_t Length = 0;
};

// The entries of the session's blocks, where the report that WriteReport
// wrote for it at the top of the view holds them. Names may hold anything a
// file name can, line breaks and "   " included: an entry ends where the text
// before the next number ends with one of the check's messages. An entry the
// view does not hold byte for byte, and every one after it in its block, is
// left out.
std::vector<ReportEntry> ReportEntries(const CheckSession& session, std::string_view viewText);

// The entry that holds the byte at offset, or whose text ends right there (a
// point over the right half of its last character); null when none does.
const ReportEntry* EntryAt(const std::vector<ReportEntry>& entries, size_t offset);

}  // namespace qolt
