/*
 * Matches through fnmatch; flags 0 let wildcards match a leading period.
 */
#include "ShellPattern.h"

#include <fnmatch.h>

namespace qolt {

bool MatchesShellPattern(const std::string& pattern, const std::string& name) {
    return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

}  // namespace qolt
