#pragma once

#include <string>

namespace qolt {

class TqoltLogger;

// Where the window keeps its run log: "$XDG_STATE_HOME/photopack/qolt.log" when
// that variable holds an absolute path, else "$HOME/.local/state/photopack/qolt.log".
// Empty when neither gives a home.
std::string WindowRunLogPath();

// Makes the log's folder (and any missing parent) private to the user, creates
// the file readable by the user only, and opens log on it. Refuses a folder or
// file that is a symbolic link or belongs to someone else. False when the log
// could not be opened; the program then runs without a log file.
bool OpenWindowRunLog(TqoltLogger& log, const std::string& path);

}  // namespace qolt
