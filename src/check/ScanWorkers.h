#pragma once

namespace qolt {

// Pool bounds: beyond a handful of threads the header reads of one folder
// gain nothing on local disks, and a requested size is still kept sane.
inline constexpr unsigned DefaultScanWorkersLimit = 8;
inline constexpr unsigned ScanWorkersLimit = 64;

// The pool size for a scan: requested, capped at ScanWorkersLimit; or, for 0,
// one per usable core up to DefaultScanWorkersLimit. At least 1.
unsigned ScanWorkerCount(unsigned requested);

}  // namespace qolt
