// The Windows edition has no image library for corrected copies yet (libvips
// is not built for it): --fix says so and changes nothing.
#include <cstdio>

#include "FixCommand.h"

namespace qolt {

const char* const FixUsage =
    "\n"
    "       photopack-cli --fix FOLDER\n"
    "Not available in the Windows edition: exit status 2, nothing written.\n";

int RunFixCommand(const std::string&) {
    std::fputs("photopack-cli: --fix is not available in the Windows edition\n", stderr);
    return 2;
}

}  // namespace qolt
