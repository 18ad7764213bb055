#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "ArchiveName.h"
#include "CoreDumps.h"
#include "PasswordInput.h"
#include "RarCommandLine.h"
#include "SwitchText.h"
#include "TempFileRegistry.h"

namespace {

const char* const kUsage =
    "Usage: rar a [-m<0..5>] [-hp[<pwd>]|-p[<pwd>]] [-rr<N>p] [-ep|-ep1] [-r] <archive> "
    "<paths...>\n"
    "A bare -hp or -p reads the password from standard input (one line), or asks on a "
    "terminal.\n";

int CommandLineError(const std::string& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "ERROR: %s\n%s", qolt::Printable(error).c_str(), kUsage);
    return static_cast<int>(qolt::ExitCode::CommandLine);
}

int Run(int argc, char** argv) {
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    std::printf("RAR 5.0 archiver (stored entries, AES-256), photopack's own\n\n");
    std::vector<std::string> args(argv + 1, argv + argc);
    qolt::WipePasswordArguments(argc, argv);
    qolt::RarCommandLine command;
    std::string error;
    const bool parsed = qolt::ParseRarCommandLine(args, command, error);
    qolt::WipeArguments(args);
    if (!parsed) return CommandLineError(error);
    if (command.AskPassword) {
        std::fflush(stdout);
        if (!qolt::ReadPassword(command.Password, error) ||
            !qolt::ArchiverPasswordFits(command.Password, error))
            return CommandLineError(error);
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

int Failed(const char* what) {
    // Unwinding has dropped the archive under construction; a hidden one goes here too.
    qolt::TempFileRegistry::RemoveNow();
    std::fflush(stdout);
    std::fprintf(stderr, "ERROR: %s\nNothing written\n", qolt::Printable(what).c_str());
    return static_cast<int>(qolt::ExitCode::Fatal);
}

}  // namespace

int main(int argc, char** argv) {
    qolt::DisableCoreDumps();
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        return Failed(e.what());
    } catch (...) {
        return Failed("unexpected failure");
    }
}
