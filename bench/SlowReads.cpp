#include "SlowReads.h"

namespace qolt::bench {

// ScanFolder has no seam for slow reads yet; a delay here, outside the reader,
// would not show how its waits overlap.
bool SlowDownReads(ScanOptions&, unsigned) {
    return false;
}

}  // namespace qolt::bench
