// The Windows edition's --fix runs in this process: it only says it is missing.
#include "FixCommand.h"
#include "FixHandOver.h"

namespace qolt {

int HandOverToFix(const std::vector<std::string>&, const std::string& folder) {
    return RunFixCommand(folder);
}

}  // namespace qolt
