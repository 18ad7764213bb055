#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/FolderSnapshot.h"
#include "run-model/CheckSession.h"
#include "run-model/PackOutcome.h"
#include "run-model/RunControl.h"

namespace qolt {

inline constexpr std::string_view ArchiveExtension = ".uif";

// The archive beside the folder: the folder path without its final "/", then ".uif".
std::string ArchivePathFor(const std::string& folder);

// The test run's bound: ten minutes, and one more for each started gigabyte
// (10^9 bytes) of photos, so that a hostile archive cannot hold the run for ever.
std::chrono::milliseconds TestTimeoutFor(uint64_t photoBytes);

struct PackStepRequest {
    std::string Folder;      // as the check used it
    std::string ProgramDir;  // the tools are in its "bin/"
    // What the check saw of the folder; after the test the folder must still hold
    // exactly that, and the archive its Contents. Null: a snapshot taken and read
    // as the step starts stands in for it.
    const FolderSnapshot* Checked = nullptr;
    // Packing and testing report bytes from the tools' percentages (totals 0 until
    // a tool prints one); a cancel stops the running tool.
    RunControl Control;
};

struct PackStepResult {
    PackOutcome Outcome;  // Reason: why it failed, in Chinese; empty on success
    bool Cancelled = false;
    std::vector<std::string> Notices;  // for the operator, in Chinese; never the password
};

// Packs the folder when the session has no failure and at least one accepted photo;
// otherwise NotAttempted and nothing on disk is touched. Refuses (Failed, with a
// reason and no archiver run) a filesystem root, a missing password and one shorter
// than eight characters. An earlier archive is set aside while the tools run and
// put back unless the new archive tested good, the folder is still exactly as
// checked, and the tested archive is the file the archiver wrote holding exactly
// the checked files (names, sizes and CRC-32s, see ConfirmArchive); a new archive
// that did not pass that way is removed.
[[nodiscard]] PackStepResult RunPackStep(const CheckSession& session,
                                         const PackStepRequest& request);

// The same for callers without a snapshot, progress or cancel; the outcome alone.
[[nodiscard]] PackOutcome RunPackStep(const CheckSession& session, const std::string& folder,
                                      const std::string& programDir);

}  // namespace qolt
