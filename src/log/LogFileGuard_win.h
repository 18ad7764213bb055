#pragma once

#include <string>

namespace qolt {

// The kernel mutex's name for a log file: the same for every spelling of one
// path (case, "/" or "\", relative or full), so every process finds it.
std::wstring LogFileMutexName(const std::string& logFileName);

}  // namespace qolt
