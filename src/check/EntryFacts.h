#pragma once

#include <optional>
#include <string>

#include "FolderSnapshot.h"
#include "platform/FileStatus.h"

namespace qolt {

// What a look at one directory entry finds, without opening it.
struct EntryFacts {
    std::optional<FileStatus> Own;     // the entry itself; none when it is gone
    std::optional<FileStatus> Target;  // what a link leads to; none when dangling or looping
};

EntryFacts LookAtEntry(int dirFd, const std::string& name);

// A directory, or a link to one: the listing skips it.
bool LeadsToDirectory(const EntryFacts& facts);

// What a link leads to, or the entry itself when it is no link.
const std::optional<FileStatus>& EndOf(const EntryFacts& facts);

FileIdentity IdentityOf(const FileStatus& status, bool isDirectory);

// The entry's identity as a snapshot keeps it; facts.Own must be set.
FileIdentity EntryIdentity(const EntryFacts& facts);

}  // namespace qolt
