/*
 * Suppresses Windows' fault dialogs, keeping error mode flags set earlier, and wipes buffers on
 * request.
 */
#include <windows.h>

#include "CrashDumps.h"

namespace qolt {

void KeepOutOfCrashDumps() {
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

void WipeBytes(void* data, unsigned long size) {
    SecureZeroMemory(data, size);
}

}  // namespace qolt
