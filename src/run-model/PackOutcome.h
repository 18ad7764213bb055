#pragma once

#include <string>

namespace qolt {

enum class PackResult { NotAttempted, Succeeded, Failed };

struct PackOutcome {
    PackResult Result = PackResult::NotAttempted;
    std::string ArchivePath;  // set whenever the pack step ran
    // Why the pack step refused to run the archiver (missing password, a
    // filesystem root), in words for the operator; empty otherwise.
    std::string Reason;
};

}  // namespace qolt
