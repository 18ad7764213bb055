/*
 * Looks at a directory entry without following it, then, if it is a link, at what it leads to, and
 * condenses both into the identity a snapshot stores.
 */
#include "EntryFacts.h"

namespace qolt {

EntryFacts LookAtEntry(int dirFd, const std::string& name) {
    EntryFacts facts;
    facts.Own = StatusAt(dirFd, name, false);
    if (facts.Own && facts.Own->Kind == FileKind::SymbolicLink)
        facts.Target = StatusAt(dirFd, name, true);
    return facts;
}

const std::optional<FileStatus>& EndOf(const EntryFacts& facts) {
    // A dangling link yields an empty status here, so it does not count as a directory.
    if (facts.Own && facts.Own->Kind == FileKind::SymbolicLink) return facts.Target;
    return facts.Own;
}

bool LeadsToDirectory(const EntryFacts& facts) {
    const auto& end = EndOf(facts);
    return end && end->Kind == FileKind::Directory;
}

FileIdentity IdentityOf(const FileStatus& status, bool isDirectory) {
    FileIdentity id;
    id.Device = status.Device;
    id.Inode = status.Inode;
    id.Size = status.Size;
    id.ModifiedNs = status.ModifiedNs;
    id.ChangedNs = status.ChangedNs;
    id.IsDirectory = isDirectory;
    id.IsLink = status.Kind == FileKind::SymbolicLink;
    return id;
}

FileIdentity EntryIdentity(const EntryFacts& facts) {
    // A link to a folder gets both IsLink and IsDirectory, with the size and times of the link
    // itself.
    return IdentityOf(*facts.Own, LeadsToDirectory(facts));
}

}  // namespace qolt
