#pragma once

#include <string>
#include <vector>

namespace qolt {

// photopack-cli --fix FOLDER, given photopack-cli's own arguments. On Linux the
// fix is photopack-cli-fix in the program directory, the only program that loads
// the image library, so the check and the pack start without it. This process
// becomes it (same arguments, so the same texts and exit statuses) and returns
// only when it cannot be started: then it says why and returns 2, nothing
// written. Call it before any thread starts or any signal is blocked, since
// those would carry over.
int HandOverToFix(const std::vector<std::string>& args, const std::string& folder);

}  // namespace qolt
