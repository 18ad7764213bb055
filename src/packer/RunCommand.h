#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "packer/ProcessCommand.h"

namespace qolt {

// Runs command.Argv() as a child process: no shell and no search-path lookup (a
// relative program path counts from the caller's current directory). The child gets
// the caller's environment, standard input from /dev/null, standard output and
// standard error interleaved into one pipe, the working directory "/", default
// signal dispositions with nothing blocked, and no other descriptor of ours.
// showWindow is accepted for the callers' sake and ignored: there is no window.
//
// The child cannot start (program missing or not executable, an argument holding a
// zero byte, no pipe): false; output and exitCode stay exactly as the caller set
// them, and no descriptor and no child are left behind.
// Once the child has started, output becomes every byte it wrote, zero bytes
// included, read to the end of the pipe before the wait. Then:
// - normal exit: exitCode is the exit status unchanged (0..255); true, unless
//   closing the pipe failed;
// - ended by a signal: exitCode is 128 + the signal number, as a shell shows it,
//   so a caller that judges by the exit code sees a failure; false;
// - the time-out (none by default) passed before the pipe's end: the child is
//   killed with SIGKILL and reported as ended by that signal (137); output holds
//   what arrived before;
// - the status cannot be obtained (SIGCHLD ignored by the process, say): false,
//   exitCode untouched.
// Without a time-out the call returns only once the child has ended and every
// process that inherited its output has closed it.
bool RunCommand(const ProcessCommand& command, int showWindow, std::string& output,
                int32_t& exitCode, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

}  // namespace qolt
