#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qolt {

// What makes a directory entry the same one later: a swapped-in file or link,
// a rewrite or a resize all change it.
struct FileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
    int64_t ModifiedNs = 0;
    bool IsDirectory = false;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct SnapshotEntry {
    std::string Name;
    FileIdentity Identity;
    friend bool operator==(const SnapshotEntry&, const SnapshotEntry&) = default;
};

// A folder's own identity and every entry in it except "." and "..", as
// lstat sees them (links are not followed).
struct FolderSnapshot {
    FileIdentity Folder;
    std::vector<SnapshotEntry> Entries;
};

// The folder (ending with "/") as it is now; none when it cannot be listed.
std::optional<FolderSnapshot> SnapshotFolder(const std::string& folder);

// Same folder, same entries by name and identity, in any order.
bool SameFolderContents(const FolderSnapshot& before, const FolderSnapshot& after);

}  // namespace qolt
