#pragma once

#include <string>

namespace qolt {

class TqoltLogger;

// Where the window keeps its run log. POSIX: "$XDG_STATE_HOME/photopack/qolt.log"
// when that variable holds an absolute path, else "$HOME/.local/state/photopack/qolt.log".
// Windows: "%LOCALAPPDATA%\photopack\qolt.log", the user's local application data
// folder as the shell knows it. Empty when there is no such folder.
std::string WindowRunLogPath();

// Makes the log's folder (and any missing parent) private to the user, creates
// the file readable by the user only, and opens log on it (on Windows a protected
// DACL granting the user and SYSTEM alone, put on an existing folder and file
// too). Refuses a folder or file that is a link (or junction) or belongs to
// someone else. False when the log could not be opened; the program then runs
// without a log file.
bool OpenWindowRunLog(TqoltLogger& log, const std::string& path);

}  // namespace qolt
