#pragma once

namespace qolt {

// Keeps the memory of this process, which holds the archive password during a
// run, out of crash dumps and out of other processes' reach: called first thing
// in main. POSIX: no core file (RLIMIT_CORE 0) and not dumpable, which also closes
// /proc/<pid>/mem and ptrace to other processes of the same user. Windows: no
// fault dialog that offers to send the memory away. Best effort: a step the
// system refuses leaves the process as it was.
void KeepOutOfCrashDumps();

// Overwrites the bytes in a way the compiler may not drop as a dead store.
void WipeBytes(void* data, unsigned long size);

}  // namespace qolt
