/*
 * Gives the command-line tools one way to end in an error: standard output is flushed first, so
 * that the message on standard error follows what was printed before it.
 */
#include "ToolMain.h"

#include <cstdio>
#include <exception>

#include "ArchiveName.h"
#include "CoreDumps.h"
#include "ExitCode.h"
#include "platform/Utf8Console.h"

namespace qolt {

int CommandLineError(const std::string& error, const char* usage) {
    std::fflush(stdout);
    std::fprintf(stderr, "ERROR: %s\n%s", Printable(error).c_str(), usage);
    return static_cast<int>(ExitCode::CommandLine);
}

int RunToolMain(int argc, char** argv, int (*run)(int, char**), void (*cleanUp)(),
                const char* afterError) {
    // Names are printed in UTF-8; a Windows console shows them right only when told so.
    const Utf8Console console;
    DisableCoreDumps();
    const auto failed = [&](const char* what) {
        // By now the exception has unwound run(), so its local objects are destroyed before
        // cleanUp is called.
        if (cleanUp) cleanUp();
        std::fflush(stdout);
        std::fprintf(stderr, "ERROR: %s\n%s", Printable(what).c_str(), afterError);
        return static_cast<int>(ExitCode::Fatal);
    };
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return failed(e.what());
    } catch (...) {
        // What is thrown here does not derive from std::exception and carries no text to print.
        return failed("unexpected failure");
    }
}

}  // namespace qolt
