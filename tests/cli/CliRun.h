#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qolt::test {

struct ProgramRun {
    int Status = -1;  // exit status; 128 + signal when killed
    std::string Out;
    std::string Err;
    std::string Terminal;  // both streams, when run on a pseudo terminal
};

struct RunSpec {
    std::vector<std::string> Argv;  // program first, run without a shell
    // Variables to set (a value) or remove (none) in a copy of our environment.
    std::map<std::string, std::optional<std::string>> Env;
    std::string WorkingDir;   // empty: ours
    bool OnTerminal = false;  // standard output and error on one pseudo terminal
};

// Runs the program to its end, killing it after a minute; never hangs.
ProgramRun RunProgram(const RunSpec& request);

}  // namespace qolt::test
