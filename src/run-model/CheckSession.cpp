#include "CheckSession.h"

namespace qolt {

void ResetSession(CheckSession& session) {
    session = CheckSession{};
}

}  // namespace qolt
