#pragma once

#include <string_view>

#include "CheckSession.h"
#include "PackOutcome.h"
#include "ReportView.h"

namespace qolt {

inline constexpr std::string_view ReportSeparator =
    "---------------------------------------------------------------------------------------------"
    "-";

// Appends the blocks rendered from the session's entries, the tally and the
// pack section to the view, then colours them.
void WriteReport(const CheckSession& session, const PackOutcome& outcome, ReportView& view);

}  // namespace qolt
