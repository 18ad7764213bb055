#pragma once

#include "check/ScanFolder.h"

namespace qolt::bench {

// A slow or network file system for the scan: every photo read waits delayMs
// before it starts. False when the scan offers no seam for it, so that nothing
// is measured rather than something else.
bool SlowDownReads(ScanOptions& options, unsigned delayMs);

}  // namespace qolt::bench
