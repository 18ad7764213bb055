#pragma once

#include <string>

namespace qolt {

// Full path of the running program's file; empty when it cannot be read.
std::string ProgramFilePath();

// Directory part of ProgramFilePath(), ending with the delimiter.
std::string ProgramDirectory();

}  // namespace qolt
