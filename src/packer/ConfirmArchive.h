#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/FolderSnapshot.h"
#include "packer/ArchiveContents.h"

namespace qolt {

// What the pack step compares once the test has passed.
struct ArchiveConfirmation {
    const FolderSnapshot* Checked = nullptr;  // its Contents: what the archiver was to pack
    std::optional<FileIdentity> Written;      // the archive as the archiver left it
    std::optional<FileIdentity> Tested;       // the archive at its path once the test ended
    // What the tester reported, with checksums (our unrar) or without (a
    // listing from a tool that reports none).
    std::optional<std::vector<ArchivedEntry>> Reported;
};

// Empty when the archive is the file the archiver wrote and holds exactly the
// checked files: each name once, nothing else, each with its checked size
// and, where reported, its CRC-32. Otherwise the reason, in Chinese, naming
// the first file that differs and how.
std::string ArchiveMismatch(const ArchiveConfirmation& confirmation);

// The notice that only names and sizes could be compared.
std::string NoChecksumsNotice();

}  // namespace qolt
