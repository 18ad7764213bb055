#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"

namespace qolt::test {

struct ProgramRun {
    int Status = -1;  // exit status; 128 + signal when killed
    int Signal = 0;   // the signal that ended it; 0 when it exited
    bool TimedOut = false;
    std::string Out;
    std::string Err;       // empty when merged into Out
    std::string Terminal;  // both streams, when run on a pseudo terminal
};

struct RunSpec {
    // Program first, run without a shell; a name without "/" is looked up in PATH.
    std::vector<std::string> Argv;
    // Variables to set (a value) or remove (none) in a copy of our environment.
    std::map<std::string, std::optional<std::string>> Env;
    std::string WorkingDir;            // empty: ours
    std::optional<std::string> Input;  // standard input's bytes; none: /dev/null
    bool OnTerminal = false;           // standard output and error on one 80-column pseudo terminal
    bool MergeOutput = false;          // standard error into Out, in the order written
    bool OwnProcessGroup = false;      // leads a new process group, as a shell's job does
    std::chrono::seconds Limit{60};    // then killed (its group too, when it leads one)
};

// A program started and not yet waited for, so that a test can act on it while it
// runs. Destroying it unfinished kills and reaps it.
class StartedProgram {
  public:
    explicit StartedProgram(const RunSpec& request);  // throws when it cannot start
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t Pid() const { return Child; }
    // Waits for the end, within the limit counted from the start.
    ProgramRun Finish();

  private:
    void Kill() const;

    RunSpec Request;
    TempDir Streams;
    pid_t Child = -1;
    int Master = -1;
    std::chrono::steady_clock::time_point Deadline;
    std::string TerminalText;
    std::thread Drain;
    bool Finished = false;
};

// The texts as exec takes them: a pointer to each one's characters, then a null one.
std::vector<char*> ExecPointers(std::vector<std::string>& texts);

// Text a console program printed, its line ends as line feeds: Windows' CR LF
// becomes LF and a bare LF there shows as "<bare LF>"; on POSIX the text as is.
std::string WithLineFeeds(const std::string& text);

// Runs the program to its end; never hangs past the limit.
ProgramRun RunProgram(const RunSpec& request);

}  // namespace qolt::test
