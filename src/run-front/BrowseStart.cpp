/*
 * Walks up from the last chosen folder, starting at its parent, and returns the first one that
 * isFolder accepts.
 */
#include "BrowseStart.h"

#include "platform/Path.h"

namespace qolt {

std::string BrowseStartFolder(const std::string& lastChosen, const std::string& home,
                              const std::function<bool(const std::string&)>& isFolder) {
    if (!IsAbsolutePath(lastChosen)) return home;
    // A root is tested itself, since the walk below would begin above it.
    if (IsFileSystemRoot(lastChosen)) return isFolder(lastChosen) ? lastChosen : home;
    for (std::string parent = ParentFolder(lastChosen); !parent.empty();
         parent = ParentFolder(parent))
        if (isFolder(parent)) return parent;
    return home;
}

}  // namespace qolt
