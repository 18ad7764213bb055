#pragma once

#include <string>
#include <vector>

namespace qolt {

// One item of a drop onto the window, as the file system saw it when it arrived.
struct DroppedItem {
    std::string Path;
    bool Exists = false;
    bool IsDirectory = false;
};

// The item for a path as the file system has it now.
[[nodiscard]] DroppedItem DroppedItemAt(const std::string& path);

// What becomes of a drop: the folder taken, several folders to run as the sites
// of a batch, or, when refused, the reason in Chinese.
struct DropVerdict {
    std::string Folder;
    std::vector<std::string> Sites;
    std::string Refusal;
    bool Accepted() const { return Refusal.empty(); }
};

// What a window takes from a drop: one folder only, or several folders as sites too.
enum class DropsTaken { OneFolder, OneFolderOrSites };

// Exactly one existing folder is taken, as if chosen with 浏览, and, where the
// window runs batches, several items that are all existing folders as its
// sites; files, missing paths, any other mix and drops during a run are refused
// with their reason.
[[nodiscard]] DropVerdict JudgeDrop(const std::vector<DroppedItem>& items, bool running,
                                    DropsTaken taken = DropsTaken::OneFolder);

}  // namespace qolt
