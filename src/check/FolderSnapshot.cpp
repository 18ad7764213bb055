/*
 * Records which entries a folder holds and the identity of each, so that two moments can be
 * compared. SnapshotFolder lists the names first, then looks at them through RunOrdered and keeps
 * the results, with link targets in a list of their own. DigestContents can add sizes and
 * checksums to a finished snapshot, but SameFolderContents compares identities only.
 */
#include "FolderSnapshot.h"

#include <algorithm>

#include "EntryFacts.h"
#include "OrderedWork.h"
#include "PhotoChecks.h"
#include "ScanWorkers.h"
#include "platform/DirectoryListing.h"
#include "platform/Files.h"
#include "platform/Path.h"

namespace qolt {
namespace {

// Upper bound on the looks held at once, however many names the folder has.
constexpr size_t LookWindow = 1024;

std::vector<SnapshotEntry> SortedByName(std::vector<SnapshotEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const SnapshotEntry& a, const SnapshotEntry& b) { return a.Name < b.Name; });
    return entries;
}

}  // namespace

// Gives nothing when the folder cannot be opened, is no directory or cannot be listed to the end;
// an empty folder still gives a snapshot.
std::optional<FolderSnapshot> SnapshotFolder(const std::string& folder) {
    const OwnedFd dir = OpenDirectory(folder);
    if (!dir.IsOpen()) return std::nullopt;
    const auto self = StatusOf(dir.Get());
    if (!self || self->Kind != FileKind::Directory) return std::nullopt;

    std::vector<std::string> names;
    const bool listed = ForEachEntry(dir.Get(), [&](const char* name, FileKind) {
        if (!IsDotEntry(name)) names.emplace_back(name);
    });
    if (!listed) return std::nullopt;

    FolderSnapshot snapshot;
    snapshot.Folder = IdentityOf(*self, true);
    snapshot.Entries.reserve(names.size());
    // Slots are reused: with 3000 names there are 1024 of them, so consume must copy out what it
    // needs.
    std::vector<EntryFacts> facts(std::min(names.size(), LookWindow));
    // The result only tells whether consume stopped the run, and this one never does.
    static_cast<void>(RunOrdered(
        names.size(), ScanWorkerCount(0) - 1, facts.size(),
        [&](size_t index, size_t slot) { facts[slot] = LookAtEntry(dir.Get(), names[index]); },
        [&](size_t index, size_t slot) {
            const EntryFacts& found = facts[slot];
            // Gone since the listing: not part of the folder now.
            if (!found.Own) return true;
            snapshot.Entries.push_back({names[index], EntryIdentity(found)});
            // A link's own identity stays the same when the file behind it changes, so the
            // target's is kept too.
            if (found.Target)
                snapshot.LinkTargets.push_back(
                    {names[index],
                     IdentityOf(*found.Target, found.Target->Kind == FileKind::Directory)});
            return true;
        }));
    return snapshot;
}

// Entries that are directories or cannot be read get no digest, so Contents may be shorter than
// Entries. Each digest carries its entry's index: a directory at 0 and a file at 1 give one digest
// with index 1. Entries must therefore keep its order afterwards.
void DigestContents(const std::string& folder, FolderSnapshot& snapshot) {
    snapshot.Contents.clear();
    const OwnedFd dir = OpenDirectory(folder);
    if (!dir.IsOpen()) return;
    for (size_t i = 0; i < snapshot.Entries.size(); ++i) {
        const SnapshotEntry& entry = snapshot.Entries[i];
        if (entry.Identity.IsDirectory) continue;
        const FileDigest digest = DigestFileAt(dir.Get(), entry.Name, entry.Identity.IsLink);
        if (digest.Read) snapshot.Contents.push_back({i, digest.Size, digest.Crc});
    }
}

bool SameFolderContents(const FolderSnapshot& before, const FolderSnapshot& after) {
    // Modification times of the folder itself change whenever the archive or
    // its temporary file comes and goes beside the photos, so only its identity counts.
    if (before.Folder.Device != after.Folder.Device || before.Folder.Inode != after.Folder.Inode)
        return false;
    if (before.Entries.size() != after.Entries.size() ||
        before.LinkTargets.size() != after.LinkTargets.size())
        return false;
    // Sorted copies are compared, since the same folder may be listed in another order and the
    // snapshots must stay as they are.
    return SortedByName(before.Entries) == SortedByName(after.Entries) &&
           SortedByName(before.LinkTargets) == SortedByName(after.LinkTargets);
}

}  // namespace qolt
