#pragma once

#include "check/ScanFolder.h"

namespace qolt::bench {

// A slow or network file system for the scan: every photo read waits delayMs
// before it starts, through the scan's own seam (ScanOptions::BeforeRead, called
// on the reading thread before each header is read). False when this ScanFolder
// has no such seam, so that nothing is measured rather than something else.
bool SlowDownReads(ScanOptions& options, unsigned delayMs);

// The scan's own count of its reading threads (ScanResult::Workers), or 0 when
// this ScanFolder does not report it.
unsigned ReportedWorkers(const ScanResult& result);

}  // namespace qolt::bench
