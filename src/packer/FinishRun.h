#pragma once

#include <string>

#include "run-model/CheckSession.h"
#include "run-model/PackOutcome.h"
#include "run-model/ReportView.h"

namespace qolt {

// The pack step for the checked folder (ending with "/"), then the report into the view.
// Returns the pack step's outcome so callers can tell the operator why it refused (Reason).
PackOutcome FinishRun(const CheckSession& session, const std::string& folder, ReportView& view);
// Same, with the program directory (ending with "/") given instead of read from /proc/self/exe.
PackOutcome FinishRun(const CheckSession& session, const std::string& folder, ReportView& view,
                      const std::string& programDir);

}  // namespace qolt
