#pragma once

#include <cstdio>

#include "ExitCode.h"
#include "UnrarCommandLine.h"

namespace qolt {

// The extractor's t, l, x and e on one archive. Prints a line per entry and
// a summary; returns the exit code.
[[nodiscard]] ExitCode RunUnrar(const UnrarCommandLine& command, std::FILE* out, std::FILE* err);

}  // namespace qolt
