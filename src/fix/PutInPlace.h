#pragma once

#include <functional>
#include <string>

namespace qolt {

struct PutInPlaceResult {
    bool Done = false;
    std::string KeptAs;  // where the original folder now is: <folder>_原始
    std::string Reason;  // Chinese, when not done: nothing has moved then
};

// The name the original folder keeps beside the corrected one: <folder>_原始.
std::string OriginalFolderName(const std::string& folder);

// How folders are renamed: each returns 0 or the errno of the failure. Tests
// take the swap away or make a rename fail; empty members are the system's
// ExchangePaths and RenameNoReplace.
struct FolderRenames {
    std::function<int(const std::string& a, const std::string& b)> Exchange;
    std::function<int(const std::string& from, const std::string& to)> RenameNoReplace;
};

// Puts the corrected copies in the original's place, so that checking folder
// packs <folder>.uif: the original becomes <folder>_原始 (kept, never deleted)
// and corrected becomes folder. In one step where the file system can swap two
// names (folder always exists), else by two renames, undone when the second
// fails. Nothing is ever overwritten: a taken <folder>_原始 is refused. folder
// is a normal absolute path without a final delimiter.
PutInPlaceResult PutCorrectedInPlace(const std::string& folder, const std::string& corrected,
                                     FolderRenames renames = {});

}  // namespace qolt
