#pragma once

#include <string>
#include <vector>

#include "ProcessRun.h"

namespace qolt::test {

struct ToolResult {
    int ExitCode = -1;  // -1 when the program did not end normally (signal, time-out)
    bool TimedOut = false;
    std::string Output;  // standard output and standard error together
};

// Runs a program with an argument vector (no shell), stdin from /dev/null,
// extra "NAME=value" entries set in the environment. Killed after timeoutSeconds.
ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                   int timeoutSeconds = 60);

// This build's archiver pair, and the test peers from node_modules.
std::string RarPath();
std::string UnrarPath();
std::string SevenZipPath();
// Runs tests/tools/unrar-wasm.mjs with node.
ToolResult RunWasmUnrar(const std::vector<std::string>& args);

}  // namespace qolt::test
