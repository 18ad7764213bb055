#pragma once

#include <string>
#include <vector>

#include "packer/CheckAndPack.h"
#include "run-model/ReportView.h"

namespace qolt {

// What the window adds below the report of a run, in Chinese.
struct RunOutcomeText {
    // Why the run came to nothing: the core's reason, or the window's own words
    // for a cancel or a failed pack that came without one. Empty when the run
    // packed or only the photos stood in the way (the report says that itself).
    std::string Reason;
    std::vector<std::string> Notices;
    // The reason also goes into the error box (not for a cancel: the operator asked for it).
    bool ShowInBox = false;
};

// runLogPath: the open run log that keeps the tools' output, empty when there is none.
[[nodiscard]] RunOutcomeText DescribeOutcome(const CheckAndPackResult& result,
                                             const std::string& runLogPath);

// The report's tail: below the report's own lines, which stay as they are, the
// reason in red, then each notice.
void AddOutcome(ReportView& view, const RunOutcomeText& outcome);

// What the error box says when ShowInBox asks for one: the reason, then each notice.
[[nodiscard]] std::string OutcomeBoxText(const RunOutcomeText& outcome);

}  // namespace qolt
