#pragma once

#include <string>
#include <string_view>

#include "CheckSession.h"

namespace qolt {

// A path ending with the delimiter is returned unchanged; any other gets one appended.
std::string WithTrailingSlash(std::string_view path);

bool IsDotEntry(std::string_view name);

// Classifies every candidate file directly in folder, in the order the file
// system lists them, and returns the folder path it used (ending with "/").
// A folder that cannot be listed classifies nothing.
std::string ScanFolder(CheckSession& session, std::string_view folder);

}  // namespace qolt
