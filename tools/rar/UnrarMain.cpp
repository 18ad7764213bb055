#include <cstdio>
#include <string>
#include <vector>

#include "ArchiveTester.h"
#include "UnrarCommandLine.h"

namespace {

const char* const kUsage =
    "Usage: unrar t|l|x|e [-hp<pwd>|-p<pwd>] <archive> [masks...] [destination/]\n";

}  // namespace

int main(int argc, char** argv) {
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    std::printf("RAR 5.0 extractor (stored entries, AES-256), photopack's own\n\n");
    std::vector<std::string> args(argv + 1, argv + argc);
    qolt::UnrarCommandLine command;
    std::string error;
    if (!qolt::ParseUnrarCommandLine(args, command, error)) {
        std::fflush(stdout);
        std::fprintf(stderr, "ERROR: %s\n%s", error.c_str(), kUsage);
        return static_cast<int>(qolt::ExitCode::CommandLine);
    }
    const qolt::ExitCode code = qolt::RunUnrar(command, stdout, stderr);
    std::fflush(stdout);
    return static_cast<int>(code);
}
