#include <windows.h>

#include "CoreDumps.h"

namespace qolt {

// Windows writes no core file, but a crash dialog and its error report may
// carry the process's memory away; a crash ends the process quietly instead.
void DisableCoreDumps() {
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

}  // namespace qolt
