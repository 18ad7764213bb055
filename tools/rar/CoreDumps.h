#pragma once

namespace qolt {

// A crash must not write the password to a core file, and no other process
// of the user may read this one's memory: no core, not dumpable.
void DisableCoreDumps();

}  // namespace qolt
