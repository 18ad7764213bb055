#pragma once

#include <windows.h>

#include <string>

#include "run-front/WindowTexts.h"

namespace qolt {

// Explorer on folder: 0, or the system's error (GetLastError) when the shell refuses.
DWORD OpenFolderInExplorer(const std::string& folder);

// What a refusal of the shell means to the operator. A file or path not found
// where the folder is still there is the program that would show it.
FolderNotOpened FolderNotOpenedOf(DWORD error, bool folderExists);

}  // namespace qolt
