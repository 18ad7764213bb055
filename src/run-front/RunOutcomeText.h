#pragma once

#include <string>
#include <vector>

#include "packer/CheckAndPack.h"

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
RunOutcomeText DescribeOutcome(const CheckAndPackResult& result, const std::string& runLogPath);

}  // namespace qolt
