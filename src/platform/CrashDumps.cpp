/*
 * Sets process limits against memory dumps and wipes buffers on request.
 */
#include "CrashDumps.h"

#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace qolt {

void KeepOutOfCrashDumps() {
    // Soft and hard limit both, so an unprivileged process cannot raise it again.
    const rlimit none{0, 0};
    static_cast<void>(setrlimit(RLIMIT_CORE, &none));
    static_cast<void>(prctl(PR_SET_DUMPABLE, 0, 0, 0, 0));
}

void WipeBytes(void* data, unsigned long size) {
    explicit_bzero(data, size);
}

}  // namespace qolt
