/*
 * Holds the --fix help texts apart from the code that runs the fix. The include is needed: its
 * extern declarations give these const pointers external linkage.
 */
#include "FixCommand.h"

namespace qolt {

const char* const FixDescription =
    "With --fix, writes corrected copies of the photos in FOLDER into a new folder\n"
    "FOLDER_修正 beside it (FOLDER_修正2 ... when that exists); FOLDER itself is only read.\n";

const char* const FixOption =
    "  --fix FOLDER  write corrected copies of FOLDER's photos beside it; no pack\n";

// Keep the numbers in step with the constants in FixCommand.cpp.
const char* const FixExitStatus =
    "Exit status with --fix: 0 every photo fixed or copied, 1 some photo could not be\n"
    "fixed, 2 nothing written (folder unreadable, no photos, no new folder), 130\n"
    "interrupted (nothing left behind), 64 usage error.\n";

}  // namespace qolt
