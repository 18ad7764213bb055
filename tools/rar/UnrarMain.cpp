/*
 * Runs the tool from arguments to exit status: Run copies and wipes the arguments, parses the
 * copy, reads a password if one is to be asked for, and passes the command to RunUnrar, whose code
 * it returns.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ArchiveTester.h"
#include "PasswordInput.h"
#include "SwitchText.h"
#include "ToolMain.h"
#include "UnrarCommandLine.h"
#include "platform/Utf8Main.h"

namespace {

const char* const kUsage =
    "Usage: unrar t|l|x|e [-hp[<pwd>]|-p[<pwd>]] [-o+|-o-] [-mt<N>] <archive> [masks...] "
    "[destination/]\n"
    "A bare -hp or -p reads the password from standard input (one line), or asks on a "
    "terminal.\n";

int Run(int argc, char** argv) {
    // Static because stdout goes on using the buffer after Run returns; setvbuf must come before
    // the first output.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    std::printf("RAR 5.0 extractor (stored entries, AES-256), photopack's own\n\n");
    std::vector<std::string> args(argv + 1, argv + argc);
    qolt::WipePasswordArguments(argc, argv);
    qolt::UnrarCommandLine command;
    std::string error;
    const bool parsed = qolt::ParseUnrarCommandLine(args, command, error);
    // Wiped before the result is looked at, so a failed parse leaves no password in the copy
    // either.
    qolt::WipeArguments(args);
    if (!parsed) return qolt::CommandLineError(error, kUsage);
    const char* listVerified = std::getenv(qolt::VerifiedListVariable);
    command.ListVerified = listVerified && std::string(listVerified) == "1";
    if (command.AskPassword) {
        // Full buffering would otherwise hold the banner back while the password is awaited.
        std::fflush(stdout);
        if (!qolt::ReadPassword(command.Password, error))
            return qolt::CommandLineError(error, kUsage);
    }
    const qolt::ExitCode code = qolt::RunUnrar(command, stdout, stderr);
    std::fflush(stdout);
    return static_cast<int>(code);
}

}  // namespace

int qolt::Utf8Main(int argc, char** argv) {
    // Unwinding has dropped any file being extracted; none gets its name.
    return qolt::RunToolMain(argc, argv, Run, nullptr, "");
}
