// The Windows edition's --fix runs in this process: WIC, its image library, is part
// of the system, and loading it costs the check and the pack nothing.
#include "FixCommand.h"
#include "FixHandOver.h"

namespace qolt {

int HandOverToFix(const std::vector<std::string>&, const std::string& folder) {
    return RunFixCommand(folder);
}

}  // namespace qolt
