#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qolt {

// What makes a directory entry the same one later: a swapped-in file or link,
// a rewrite or a resize all change it. A rewrite that puts the old
// modification time back still moves the status change time.
struct FileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;
    bool IsDirectory = false;  // following a link, as the check classifies it
    bool IsLink = false;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct SnapshotEntry {
    std::string Name;
    FileIdentity Identity;
    friend bool operator==(const SnapshotEntry&, const SnapshotEntry&) = default;
};

// The bytes of one file the archiver is to pack, as the check read them: the
// entry of the same snapshot by its place in Entries, its name not copied
// again (at 100,000 photos that copy alone would be a fifth of the check's memory).
struct CheckedContent {
    size_t Entry = 0;
    uint64_t Size = 0;
    uint32_t Crc = 0;  // CRC-32
    friend bool operator==(const CheckedContent&, const CheckedContent&) = default;
};

// A folder's own identity and every entry in it except "." and "..": the
// entry itself as lstat sees it (links not followed), and for each link that
// leads somewhere, under the link's name, what it leads to. The scan's
// snapshot holds what the check saw: for a photo, the status of the one open
// it was judged from; for a photo read through a link, what was read; and
// in Contents, in listing order, the size and CRC-32 of every photo read
// whole and of every file packed unchecked that could be read.
struct FolderSnapshot {
    FileIdentity Folder;
    std::vector<SnapshotEntry> Entries;
    std::vector<SnapshotEntry> LinkTargets;
    std::vector<CheckedContent> Contents;
};

// The folder (following a link to it) as it is now; none when it is no
// folder or cannot be listed to its end.
[[nodiscard]] std::optional<FolderSnapshot> SnapshotFolder(const std::string& folder);

// Fills snapshot.Contents by reading every file of the snapshot (through a
// link that leads to one) to its end; one that cannot be read is left out.
void DigestContents(const std::string& folder, FolderSnapshot& snapshot);

// Same folder (device and inode), same entries and link targets by name and
// identity, in any order. Contents are not compared.
bool SameFolderContents(const FolderSnapshot& before, const FolderSnapshot& after);

}  // namespace qolt
