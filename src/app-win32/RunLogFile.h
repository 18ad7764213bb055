#pragma once

#include <string>

namespace qolt {

class TqoltLogger;

// Where the window keeps its run log: "%LOCALAPPDATA%\photopack\qolt.log", the
// user's local application data folder as the shell knows it. Empty when the
// shell cannot name that folder.
std::string WindowRunLogPath();

// Creates the log's folder (one level) and file with a protected DACL that
// grants the current user and SYSTEM alone, puts that DACL on them when they
// already exist, and opens log on the file. Refuses a folder or file that is a
// reparse point (a link or junction) or not of the kind expected. False when
// the log could not be opened; the program then runs without a log file.
bool OpenWindowRunLog(TqoltLogger& log, const std::string& path);

}  // namespace qolt
