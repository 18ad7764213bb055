#pragma once

#include <dirent.h>

#include <functional>
#include <string>

#include "FileStatus.h"

namespace qolt {

struct DirectoryEntry {
    std::string Name;
    bool IsDirectory = false;  // as stat sees it, following links
};

// Lists one directory in the order the file system returns it, "." and ".."
// included. A directory that cannot be opened lists nothing.
class DirectoryListing {
  public:
    explicit DirectoryListing(const std::string& dir);
    ~DirectoryListing();
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    // False once the listing is exhausted (or never opened).
    [[nodiscard]] bool Next(DirectoryEntry& entry);

  private:
    DIR* Handle = nullptr;
};

// Calls onEntry for every entry of the open directory dirFd, "." and ".."
// included, in the order the file system returns them, with the type the
// listing tells (Unknown where the file system does not say). dirFd stays
// open for opening names relative to it. False, with errno set, when the
// directory could not be read to its end.
[[nodiscard]] bool ForEachEntry(
    int dirFd, const std::function<void(const char* name, FileKind listed)>& onEntry);

}  // namespace qolt
