#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qolt {

// One item of a drop onto the window, as the file system saw it when it arrived.
struct DroppedItem {
    std::string Path;
    bool Exists = false;
    bool IsDirectory = false;
};

// What becomes of a drop: the folder taken, several folders to run as sites
// of a batch, or, when refused, the reason in Chinese.
struct DropVerdict {
    std::string Folder;
    std::vector<std::string> Folders;
    std::string Refusal;
    bool Accepted() const { return Refusal.empty(); }
};

// Exactly one existing folder is taken, as if chosen with 浏览; several items
// that are all existing folders are offered as sites; files, missing paths and
// drops during a run are refused with their reason, a path in it as showName
// renders it for the window.
DropVerdict JudgeDrop(const std::vector<DroppedItem>& items, bool running,
                      const std::function<std::string(std::string_view)>& showName);

}  // namespace qolt
