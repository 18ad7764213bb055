// The Windows edition has no image library for corrected copies yet (libvips
// is not built for it): --fix says so and changes nothing.
#include <cstdio>

#include "FixCommand.h"

namespace qolt {

const char* const FixDescription =
    "--fix (corrected copies of the photos) is not available in the Windows edition.\n";

const char* const FixOption =
    "  --fix FOLDER  not available in the Windows edition: nothing is written\n";

const char* const FixExitStatus = "Exit status with --fix: 2, nothing written.\n";

int RunFixCommand(const std::string&) {
    std::fputs("photopack-cli: --fix is not available in the Windows edition\n", stderr);
    return 2;
}

}  // namespace qolt
