#pragma once

#include <string>
#include <vector>

#include "ProcessRun.h"

namespace qolt::test {

struct ToolResult {
    int ExitCode = -1;  // -1 when the program did not end normally (signal, time-out)
    bool TimedOut = false;
    int Signal = 0;      // the signal that ended it, if one did
    std::string Output;  // standard output and standard error together
};

// Runs a program with an argument vector (no shell), stdin from /dev/null,
// extra "NAME=value" entries set in the environment. Killed after timeoutSeconds.
ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                   int timeoutSeconds = 60);

// The same with input fed to its standard input through a pipe, then closed.
ToolResult RunToolWithInput(const std::vector<std::string>& argv, const std::string& input,
                            const std::vector<std::string>& env = {}, int timeoutSeconds = 60);

// A tool left running: its standard input is a pipe the test writes to,
// standard output and error one pipe the test reads when it chooses (a
// tool that prints more than the pipe holds waits until then).
class RunningTool {
  public:
    explicit RunningTool(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {});
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    bool Started() const { return Pid > 0; }
    int ProcessId() const { return Pid; }
    void Write(const std::string& text);
    void CloseInput();
    // Reads output until text has appeared; false at the end of output or after the time-out.
    bool ReadUntil(const std::string& text, int timeoutSeconds = 30);
    // The process's /proc/<pid>/cmdline, NULs kept; empty once it has ended.
    std::string CommandLine() const;
    void Signal(int sig);
    // Reads the rest of the output and reaps the process.
    ToolResult Finish(int timeoutSeconds = 60);
    const std::string& Output() const { return Seen; }

  private:
    int Pid = -1;
    int InputFd = -1;
    int OutputFd = -1;
    std::string Seen;
    bool Reaped = false;
};

// This build's archiver pair, and the test peers from node_modules.
std::string RarPath();
std::string UnrarPath();
std::string SevenZipPath();
// Runs tests/tools/unrar-wasm.mjs with node.
ToolResult RunWasmUnrar(const std::vector<std::string>& args);

}  // namespace qolt::test
