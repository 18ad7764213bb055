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

// What becomes of a drop: the folder taken, or, when refused, the reason in Chinese.
struct DropVerdict {
    std::string Folder;
    std::string Refusal;
    bool Accepted() const { return Refusal.empty(); }
};

// Exactly one existing folder is taken, as if chosen with 浏览; files, several
// items, missing paths and drops during a run are refused with their reason.
DropVerdict JudgeDrop(const std::vector<DroppedItem>& items, bool running);

}  // namespace qolt
