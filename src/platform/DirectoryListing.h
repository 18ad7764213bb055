#pragma once

#include <dirent.h>

#include <string>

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
    bool Next(DirectoryEntry& entry);

  private:
    DIR* Handle = nullptr;
};

}  // namespace qolt
