#pragma once

#include <string>

namespace qolt {

// The --fix parts of --help, each ending with a line break: what it does (after
// the usage lines), its option's line, and its exit statuses.
extern const char* const FixDescription;
extern const char* const FixOption;
extern const char* const FixExitStatus;

// photopack-cli --fix FOLDER: writes corrected copies of FOLDER's photos into a
// new folder beside it. The summary goes to standard output, each photo that
// could not be fixed with its reason to standard error, progress to a terminal
// only. Returns the exit status; an interrupt cancels between photos.
int RunFixCommand(const std::string& folder);

}  // namespace qolt
