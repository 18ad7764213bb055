#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "RarCommandLine.h"
#include "TempFileRegistry.h"

namespace {

const char* const kUsage =
    "Usage: rar a [-m<0..5>] [-hp<pwd>|-p<pwd>] [-rr<N>p] [-ep|-ep1] [-r] <archive> <paths...>\n";

}  // namespace

int main(int argc, char** argv) {
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    std::printf("RAR 5.0 archiver (stored entries, AES-256), photopack's own\n\n");
    std::vector<std::string> args(argv + 1, argv + argc);
    qolt::RarCommandLine command;
    std::string error;
    if (!qolt::ParseRarCommandLine(args, command, error)) {
        std::fflush(stdout);
        std::fprintf(stderr, "ERROR: %s\n%s", error.c_str(), kUsage);
        return static_cast<int>(qolt::ExitCode::CommandLine);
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
