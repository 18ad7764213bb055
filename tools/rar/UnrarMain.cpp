#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "ArchiveName.h"
#include "ArchiveTester.h"
#include "CoreDumps.h"
#include "PasswordInput.h"
#include "SwitchText.h"
#include "UnrarCommandLine.h"

namespace {

const char* const kUsage =
    "Usage: unrar t|l|x|e [-hp[<pwd>]|-p[<pwd>]] [-o+|-o-] [-mt<N>] <archive> [masks...] "
    "[destination/]\n"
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
    std::printf("RAR 5.0 extractor (stored entries, AES-256), photopack's own\n\n");
    std::vector<std::string> args(argv + 1, argv + argc);
    qolt::WipePasswordArguments(argc, argv);
    qolt::UnrarCommandLine command;
    std::string error;
    const bool parsed = qolt::ParseUnrarCommandLine(args, command, error);
    qolt::WipeArguments(args);
    if (!parsed) return CommandLineError(error);
    if (command.AskPassword) {
        std::fflush(stdout);
        if (!qolt::ReadPassword(command.Password, error)) return CommandLineError(error);
    }
    const qolt::ExitCode code = qolt::RunUnrar(command, stdout, stderr);
    std::fflush(stdout);
    return static_cast<int>(code);
}

int Failed(const char* what) {
    // Unwinding has dropped any file being extracted; none gets its name.
    std::fflush(stdout);
    std::fprintf(stderr, "ERROR: %s\n", qolt::Printable(what).c_str());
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
