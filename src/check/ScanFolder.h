#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FolderSnapshot.h"
#include "platform/Files.h"
#include "run-model/CheckSession.h"
#include "run-model/RunControl.h"

namespace qolt {

// Classifies every candidate file directly in folder, in name order (NTFS's:
// ListsBefore) whatever order the file system lists them in, and returns the folder path it used
// (ending with "/"). A folder that cannot be listed classifies nothing.
std::string ScanFolder(CheckSession& session, std::string_view folder);

struct ScanOptions {
    RunControl Control;
    // Threads that open photos and read their headers, the calling thread
    // included. 0: four per usable core, at most 8; 1: the calling thread
    // alone; larger values are capped at 64. The report is the same whatever the count.
    unsigned Workers = 0;
    // Test and benchmark seam, empty in production: called with the entry's
    // name for every photo after it has been opened and before its header is
    // read, on the thread that reads it (with several workers, on several
    // threads at once, some while the folder is still being listed). Lets a test change a file in
    // mid-check and a benchmark stand in for a slow file system.
    std::function<void(std::string_view name)> BeforeRead;
};

// A photo judged unreadable for a reason the operator can put right.
struct UnreadPhoto {
    std::string Name;
    OpenObstacle Why = OpenObstacle::None;
};

struct ScanResult {
    std::string Folder;       // the path used, ending with "/"
    bool Listed = false;      // the folder could be opened and listed to its end
    bool Cancelled = false;   // stopped between files; the session then holds a partial count
    unsigned Workers = 0;     // threads that read photos, the calling one included; 0: none did
    FolderSnapshot Snapshot;  // what the check saw of every entry, for the pack step to confirm
    std::vector<UnreadPhoto> Unread;  // in listing order
};

// The same scan with progress and a cancel request. Progress arrives on the
// calling thread once the entries are known (the files to classify, and the
// bytes of those sized so far: a photo is sized as it is opened, so the byte
// total grows while FilesUnsized falls to 0) and again after each file has
// been classified, in name order. A cancel request is honoured between files.
[[nodiscard]] ScanResult ScanFolder(CheckSession& session, std::string_view folder,
                                    const ScanOptions& options);

}  // namespace qolt
