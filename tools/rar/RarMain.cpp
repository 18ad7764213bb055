/*
 * Runs the tool from raw arguments to exit code. Run copies the arguments, wipes the passwords in
 * argv, parses the copy and wipes that too, so that from then on it works from the password in
 * command. A password still to be asked for is read next, and only then does BuildArchive start.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "PasswordInput.h"
#include "RarCommandLine.h"
#include "SwitchText.h"
#include "TempFileRegistry.h"
#include "ToolMain.h"
#include "platform/Utf8Main.h"

namespace {

const char* const kUsage =
    "Usage: rar a [-m<0..5>] [-hp[<pwd>]|-p[<pwd>]] [-rr<N>p] [-ep|-ep1] [-r] <archive> "
    "<paths...>\n"
    "A bare -hp or -p reads the password from standard input (one line), or asks on a "
    "terminal.\n";

int Run(int argc, char** argv) {
    static char outBuffer[1 << 16];
    // The buffer is static because stdout goes on using it after Run returns, up to the flush at
    // exit.
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    std::printf("RAR 5.0 archiver (stored entries, AES-256), photopack's own\n\n");
    std::vector<std::string> args(argv + 1, argv + argc);
    // Must come after args is copied, or the parser would see the overwritten passwords.
    qolt::WipePasswordArguments(argc, argv);
    qolt::RarCommandLine command;
    std::string error;
    const bool parsed = qolt::ParseRarCommandLine(args, command, error);
    // Wiped before parsed is looked at, so that the error path leaves no copy in args either.
    qolt::WipeArguments(args);
    if (!parsed) return qolt::CommandLineError(error, kUsage);
    if (command.AskPassword) {
        // stdout is fully buffered, so without this the banner could stay unseen while the tool
        // waits for input.
        std::fflush(stdout);
        // The parser's length check saw only an empty password for a bare switch, so the one just
        // read is checked here.
        if (!qolt::ReadPassword(command.Password, error) ||
            !qolt::ArchiverPasswordFits(command.Password, error))
            return qolt::CommandLineError(error, kUsage);
    }
    qolt::TempFileRegistry::InstallSignalHandlers();
    qolt::BuildSettings settings;
    // Lets tests run out of disk space without a small file system.
    if (const char* limit = std::getenv("QOLT_RAR_SPACE_LIMIT"))
        settings.SpaceLimit = std::strtoull(limit, nullptr, 10);
    const qolt::ExitCode code = qolt::BuildArchive(command, settings, stdout, stderr);
    std::fflush(stdout);
    return static_cast<int>(code);
}

}  // namespace

int qolt::Utf8Main(int argc, char** argv) {
    // Unwinding has dropped the archive under construction; a hidden one goes here too.
    return qolt::RunToolMain(argc, argv, Run, &qolt::TempFileRegistry::RemoveNow,
                             "Nothing written\n");
}
