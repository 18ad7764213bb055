#pragma once

#include <functional>
#include <string>

#include "FixSummary.h"
#include "run-model/RunControl.h"

namespace qolt {

// Where putting the corrected photos in place stopped.
enum class PutInPlaceStop {
    None,            // done
    FolderGone,      // the original folder is no longer there
    CorrectedGone,   // nor the corrected one
    NameTaken,       // <folder>_原始 exists
    Exchange,        // the swap of the two names failed
    KeepOriginal,    // renaming the original to <folder>_原始 failed
    PlaceCorrected,  // renaming the corrected folder to <folder> failed
    Cancelled,       // asked to stop before it was done; nothing moved
};

struct PutInPlaceResult {
    bool Done = false;
    std::string Folder;     // the original folder's name, which the corrected photos take
    std::string Corrected;  // <folder>_修正
    std::string KeptAs;     // where the original folder now is: <folder>_原始
    PutInPlaceStop Stop = PutInPlaceStop::None;
    int Error = 0;  // the errno of the rename that failed
    // Whether the folders are as they were before; false only when the way back
    // failed too, and then the photos are at OriginalAt and CorrectedAt.
    bool Undone = true;
    std::string OriginalAt, CorrectedAt;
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

// What a put-in-place on a worker reports and heeds.
struct PutInPlaceWatch {
    // Looked at before the first rename and while a rename waits; a folder
    // half renamed is put back even then.
    const CancelFlag* Cancel = nullptr;
    // Called on the working thread each time a rename waits for another program
    // that holds heldFolder open.
    std::function<void(const std::string& heldFolder)> Waiting;
};

// Puts the corrected copies in the original's place, so that checking folder
// packs <folder>.uif: the original becomes <folder>_原始 (kept, never deleted)
// and corrected becomes folder. In one step where the file system can swap two
// names (folder always exists), else by two renames, undone when the second
// fails. Nothing is ever overwritten: a taken <folder>_原始 is refused. folder
// is a normal absolute path without a final delimiter. The system's renames
// report their waits to watch and stop waiting once it is cancelled.
PutInPlaceResult PutCorrectedInPlace(const std::string& folder, const std::string& corrected,
                                     FolderRenames renames = {}, PutInPlaceWatch watch = {});

// Why it was not done, in Chinese, each path through showName: what failed and
// that nothing moved, or where each folder's photos are when the way back failed.
// Empty when it was done.
std::string PutInPlaceReason(
    const PutInPlaceResult& result,
    const ShowName& showName = [](std::string_view name) { return std::string(name); });

}  // namespace qolt
