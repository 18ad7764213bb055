/*
 * Replaces this process with the fix program by execv, so success never comes back here. What
 * follows the call is the failure path, which reports the reason and returns 2.
 */
#include "FixHandOver.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Program.h"
#include "platform/TerminalText.h"

namespace qolt {

namespace {

constexpr const char* FixProgramName = "photopack-cli-fix";
constexpr int ExitNothingDone = 2;

}  // namespace

int HandOverToFix(const std::vector<std::string>& args, const std::string&) {
    const std::string directory = ProgramDirectory();
    // Reported as the reason when the program directory is unknown and execv is never tried.
    int error = ENOENT;
    if (!directory.empty()) {
        // Joined without a separator, so the directory has to end with one.
        const std::string program = directory + FixProgramName;
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Saved at once, since building the message could change errno.
        error = errno;
    }
    const std::string text = "photopack-cli: 无法启动修正程序 " +
                             TerminalSafe(directory + FixProgramName, {.ReplaceMarks = true}) +
                             "：" + std::strerror(error) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return ExitNothingDone;
}

}  // namespace qolt
