#pragma once

#include <string>
#include <string_view>

namespace qolt {

// The folder as an absolute, lexically normal path without a final "/"; the
// root stays "/".
std::string NormalFolder(std::string_view folder);

inline constexpr std::string_view FixFolderSuffix = "_修正";

struct MadeFolder {
    std::string Path;  // empty when none could be made
    int Error = 0;     // errno of the failure
};

// Makes a new, empty folder beside folder (a normal path, not the root):
// <name>_修正, or <name>_修正2, <name>_修正3 ... when that exists. An existing
// folder is never reused, so nothing in it can be overwritten. It gets folder's
// permission bits, so that its copies are no more open than the originals
// (Windows: a protected DACL for the user and SYSTEM alone, passed on to what
// it holds).
[[nodiscard]] MadeFolder MakeFixFolder(const std::string& folder);

// Removes folder when it is empty; anything in it stays, and so does it then.
void RemoveEmptyFolder(const std::string& folder);

}  // namespace qolt
