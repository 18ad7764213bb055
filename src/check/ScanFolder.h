#pragma once

#include <string>
#include <string_view>

#include "CheckSession.h"
#include "FolderSnapshot.h"
#include "RunControl.h"

namespace qolt {

// A path ending with the delimiter is returned unchanged; any other gets one appended.
std::string WithTrailingSlash(std::string_view path);

bool IsDotEntry(std::string_view name);

// Classifies every candidate file directly in folder, in the order the file
// system lists them, and returns the folder path it used (ending with "/").
// A folder that cannot be listed classifies nothing.
std::string ScanFolder(CheckSession& session, std::string_view folder);

struct ScanOptions {
    RunControl Control;
    unsigned Workers = 0;  // 0: chosen from the machine's cores
};

struct ScanResult {
    std::string Folder;       // the path used, ending with "/"
    bool Listed = false;      // the folder could be opened and listed
    bool Cancelled = false;   // stopped between files; the session then holds a partial count
    FolderSnapshot Snapshot;  // what the check saw of every entry, for the pack step to confirm
};

// The same scan with progress (files and bytes checked) and a cancel request.
ScanResult ScanFolder(CheckSession& session, std::string_view folder, const ScanOptions& options);

}  // namespace qolt
