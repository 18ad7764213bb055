/*
 * Settles how many threads a scan uses, from the request or the usable cores.
 */
#include "ScanWorkers.h"

#include <algorithm>

#include "platform/Processors.h"

namespace qolt {

unsigned ScanWorkerCount(unsigned requested) {
    if (requested > 0) return std::min(requested, ScanWorkersLimit);
    // Three cores give 12, cut to 8; the floor of 1 keeps Scan's Workers - 1 from wrapping.
    return std::clamp(UsableCores() * ScanWorkersPerCore, 1u, DefaultScanWorkersLimit);
}

}  // namespace qolt
