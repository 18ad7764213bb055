#pragma once

#include <string>
#include <vector>

#include "run-model/CheckSession.h"
#include "run-model/PackOutcome.h"
#include "run-model/RunControl.h"

namespace qolt {

struct CheckAndPackRequest {
    std::string Folder;      // absolute, in the file system's encoding
    std::string ProgramDir;  // ending with "/"; the tools are in its "bin/"
    RunControl Control;
    unsigned CheckWorkers = 0;  // 0: chosen from the machine's cores
};

struct CheckAndPackResult {
    CheckSession Session;
    // Outcome.Reason says, for the operator, why nothing good came of the run
    // (cancelled, folder missing, no password, a tool's failure); empty on success.
    PackOutcome Outcome;
    std::string Folder;  // the folder path the check used, ending with "/"
    bool Cancelled = false;
    bool FolderMissing = false;
    // Things the operator should know that did not stop the run, in Chinese.
    std::vector<std::string> Notices;
};

// Checks the folder, and when the check allows it packs it beside the folder and
// tests the archive. Never throws for a problem with the folder or the tools;
// those become the outcome and its reason. A cancel request ends the run as a
// failure with no child left running and the earlier archive kept.
[[nodiscard]] CheckAndPackResult CheckAndPack(const CheckAndPackRequest& request);

}  // namespace qolt
