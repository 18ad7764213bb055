#pragma once

#include <cstdint>
#include <string>

namespace qolt {

// The tallies and message blocks of one check run.
struct CheckSession {
    int32_t FailCount = 0;
    int32_t WarnCount = 0;
    int32_t PassCount = 0;
    std::u16string FailText;
    std::u16string WarnText;
};

// Clears the counters and both blocks; the view is cleared by its owner.
void ResetSession(CheckSession& session);

}  // namespace qolt
