#pragma once

#include <string>
#include <string_view>

#include "check/CheckSession.h"
#include "check/PackOutcome.h"

namespace qolt {

inline constexpr std::string_view ArchiveExtension = ".uif";

// The archive beside the folder: the folder path without its final "/", then ".uif".
std::string ArchivePathFor(const std::string& folder);

// Packs the folder when the session has no failure and at least one accepted photo;
// otherwise NotAttempted and nothing on disk is touched. Refuses (Failed, with a
// Reason for the operator and no archiver run) a filesystem root and a missing
// archive password. The tools are taken from programDir + "bin/".
PackOutcome RunPackStep(const CheckSession& session, const std::string& folder,
                        const std::string& programDir);

}  // namespace qolt
