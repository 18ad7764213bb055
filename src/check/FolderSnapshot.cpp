#include "FolderSnapshot.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/DirectoryListing.h"

namespace qolt {
namespace {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    FileIdentity id;
    id.Device = static_cast<uint64_t>(st.st_dev);
    id.Inode = static_cast<uint64_t>(st.st_ino);
    id.Size = static_cast<uint64_t>(st.st_size);
    id.ModifiedNs = int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    id.IsDirectory = S_ISDIR(st.st_mode);
    return id;
}

}  // namespace

std::optional<FolderSnapshot> SnapshotFolder(const std::string& folder) {
    FolderSnapshot snapshot;
    const auto self = IdentityOf(folder);
    if (!self || !self->IsDirectory) return std::nullopt;
    snapshot.Folder = *self;
    DirectoryListing listing(folder);
    DirectoryEntry entry;
    while (listing.Next(entry)) {
        if (entry.Name == "." || entry.Name == "..") continue;
        const auto id = IdentityOf(folder + entry.Name);
        if (!id) continue;  // gone since the listing: not part of the folder now
        snapshot.Entries.push_back({entry.Name, *id});
    }
    return snapshot;
}

bool SameFolderContents(const FolderSnapshot& before, const FolderSnapshot& after) {
    // Modification times of the folder itself change whenever the archive or
    // its temporary file comes and goes beside the photos, so only its identity counts.
    if (before.Folder.Device != after.Folder.Device || before.Folder.Inode != after.Folder.Inode)
        return false;
    if (before.Entries.size() != after.Entries.size()) return false;
    auto byName = [](const SnapshotEntry& a, const SnapshotEntry& b) { return a.Name < b.Name; };
    std::vector<SnapshotEntry> a = before.Entries, b = after.Entries;
    std::sort(a.begin(), a.end(), byName);
    std::sort(b.begin(), b.end(), byName);
    return a == b;
}

}  // namespace qolt
