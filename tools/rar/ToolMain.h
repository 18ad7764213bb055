#pragma once

#include <string>

namespace qolt {

// What rar and unrar say of a command line they refuse: the reason, then the
// usage, on standard error after what standard output holds so far. Returns
// the command-line exit code.
int CommandLineError(const std::string& error, const char* usage);

// Runs a tool's body with core dumps off. An exception it lets through ends
// the tool with the fatal exit code: cleanUp (when given) runs first, then
// "ERROR: <what>" and afterError go to standard error.
int RunToolMain(int argc, char** argv, int (*run)(int, char**), void (*cleanUp)(),
                const char* afterError);

}  // namespace qolt
