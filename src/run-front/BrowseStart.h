#pragma once

#include <functional>
#include <string>

#include "platform/Files.h"

namespace qolt {

// Where 浏览's dialog opens: the parent of the last chosen folder, or the nearest
// folder above it that still exists; a root chosen last opens at itself. Home
// when nothing was chosen before, when that was no absolute path, or when none
// of those folders is left. It never preselects the last choice itself.
[[nodiscard]] std::string BrowseStartFolder(
    const std::string& lastChosen, const std::string& home,
    const std::function<bool(const std::string&)>& isFolder = DirectoryExists);

}  // namespace qolt
