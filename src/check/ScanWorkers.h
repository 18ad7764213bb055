#pragma once

namespace qolt {

// Pool bounds: beyond a handful of threads the header reads of one folder
// gain nothing on local disks, and a requested size is still kept sane.
inline constexpr unsigned DefaultScanWorkersLimit = 8;
inline constexpr unsigned ScanWorkersLimit = 64;
// A photo not yet in the page cache keeps its reader waiting on the disk, not
// on a core, so a few readers per core keep more reads in flight.
inline constexpr unsigned ScanWorkersPerCore = 4;

// The pool size for a scan: requested, capped at ScanWorkersLimit; or, for 0,
// ScanWorkersPerCore per usable core up to DefaultScanWorkersLimit. At least 1.
unsigned ScanWorkerCount(unsigned requested);

}  // namespace qolt
