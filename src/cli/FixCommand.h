#pragma once

#include <string>

namespace qolt {

// The --help lines of --fix, exit statuses included.
extern const char* const FixUsage;

// photopack-cli --fix FOLDER: writes corrected copies of FOLDER's photos into a
// new folder beside it. The summary goes to standard output, each photo that
// could not be fixed with its reason to standard error, progress to a terminal
// only. Returns the exit status; an interrupt cancels between photos.
int RunFixCommand(const std::string& folder);

}  // namespace qolt
