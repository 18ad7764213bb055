#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packer/ProcessCommand.h"
#include "run-model/RunControl.h"

namespace qolt {

// How one child run ended, for callers that must tell a cancel or a time-out apart.
enum class RunEnd { NotStarted, Exited, Signalled, TimedOut, Cancelled };

struct RunOptions {
    // Passed before the output's end: the child's process group is killed with
    // SIGKILL and the child reported as ended by that signal (137).
    std::optional<std::chrono::milliseconds> Timeout;
    // Bytes the child reads from its standard input, through a pipe that ends
    // after them (at most the pipe's capacity, 1 MiB). Without them the child
    // reads the command's secrets there, or nothing (/dev/null) when it has none.
    std::optional<std::string> Input;
    // The old form: secrets inside their switches on the command line, where
    // every local user can read them. Only for a tool that cannot read stdin.
    bool SecretsOnCommandLine = false;
    // Variables of the caller's environment that the child does not inherit.
    std::vector<std::string> Withheld;
    // "NAME=value" entries the child gets in place of the caller's of that name.
    std::vector<std::string> Added;
    // Each piece of output as it arrives, on the calling thread; must be quick.
    std::function<void(std::string_view)> OnOutput;
    // Looked at while the child runs: once set, the child's process group gets
    // SIGTERM, and SIGKILL when it has not ended after CancelGrace.
    const CancelFlag* Cancel = nullptr;
    std::chrono::milliseconds CancelGrace{2000};
};

// Runs command.Argv() as a child process: no shell and no search-path lookup (a
// relative program path counts from the caller's current directory). The child gets
// the caller's environment (less options.Withheld), standard output and standard error interleaved
// into one pipe, the working directory "/", default signal dispositions with nothing blocked, a
// process group of its own (so that a cancel or time-out also ends what it started), and no other
// descriptor of ours. Its standard input is /dev/null, or a pipe holding the command's secrets, one
// line each, or options.Input. showWindow is accepted for the callers' sake and ignored: there is
// no window.
//
// The child cannot start (program missing or not executable, an argument holding a
// zero byte, no pipe, too much input): false; output and exitCode stay exactly as
// the caller set them, and no descriptor and no child are left behind.
// Once the child has started, output becomes every byte it wrote, zero bytes
// included, read to the end of the pipe before the wait. Then:
// - normal exit: exitCode is the exit status unchanged (0..255); true, unless
//   closing the pipe failed;
// - ended by a signal: exitCode is 128 + the signal number, as a shell shows it,
//   so a caller that judges by the exit code sees a failure; false;
// - the time-out (none by default) passed, or a cancel was requested: output holds
//   what arrived before, exitCode and the result as the child then ended;
// - the status cannot be obtained (SIGCHLD ignored by the process, say): false,
//   exitCode untouched.
// Without a time-out or a cancel the call returns only once the child has ended
// and every process that inherited its output has closed it. With either, no
// process of the child's group is left running once the call has returned.
[[nodiscard]] bool RunCommand(const ProcessCommand& command, int showWindow, std::string& output,
                              int32_t& exitCode,
                              std::optional<std::chrono::milliseconds> timeout = std::nullopt);
[[nodiscard]] bool RunCommand(const ProcessCommand& command, int showWindow, std::string& output,
                              int32_t& exitCode, const RunOptions& options, RunEnd* end = nullptr);

}  // namespace qolt
