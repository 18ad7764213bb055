#include "FixCommand.h"

namespace qolt {

const char* const FixUsage =
    "\n"
    "       photopack-cli --fix FOLDER\n"
    "Writes corrected copies of the photos in FOLDER into a new folder FOLDER_修正\n"
    "beside it (FOLDER_修正2 ... when that exists); FOLDER itself is only read.\n"
    "Exit status with --fix: 0 every photo fixed or copied, 1 some photo could not be\n"
    "fixed, 2 nothing written (folder unreadable, no photos, no new folder), 130\n"
    "interrupted (nothing left behind), 64 usage error.\n";

}  // namespace qolt
