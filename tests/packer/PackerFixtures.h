#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "log/LogEnvironment.h"

namespace qolt::test {

// What a stand-in tool does besides recording its arguments: shell commands run
// with the tool's own arguments, then an exit with the given code.
struct StandIn {
    int ExitCode = 0;
    std::string Output;  // written to standard output as is
    std::string Script;  // extra sh commands, run after the output
};

// A program directory with a bin/ of stand-in tool scripts that record how
// they were called.
class ToolBench {
  public:
    ToolBench();

    std::string Root() const { return Dir.Str(); }
    std::string ProgramDir() const { return Dir.Str() + "prog/"; }
    std::string ToolDir() const { return ProgramDir() + "bin/"; }

    void Install(const std::string& tool, const StandIn& standIn);
    // The arguments of the tool's latest run (program excluded); none when it never ran.
    std::optional<std::vector<std::string>> Calls(const std::string& tool) const;

  private:
    TempDir Dir;
};

// The process's run log opened on a file, with a fixed clock, process and thread,
// so that each line can be compared to the character.
class RunLogCapture {
  public:
    explicit RunLogCapture(const std::filesystem::path& file);
    ~RunLogCapture();
    RunLogCapture(const RunLogCapture&) = delete;
    RunLogCapture& operator=(const RunLogCapture&) = delete;

    // Everything written after the file's header block.
    std::string Lines() const;

  private:
    std::filesystem::path File;
};

// "[24/06/15-13:45:01 123][ERR][Px01A4][Tx012C] " + message + "\r\n", as the capture stamps it.
std::string LogLine(const std::string& message, const std::string& level = "ERR");

}  // namespace qolt::test
