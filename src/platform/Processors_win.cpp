/*
 * Counts the set bits of the process affinity mask, with fallbacks.
 */
#include <windows.h>

#include <bit>
#include <thread>

#include "Processors.h"

namespace qolt {

unsigned UsableCores() {
    DWORD_PTR process = 0, system = 0;
    // The mask is zero when the process's threads span several processor groups.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
    const unsigned reported = std::thread::hardware_concurrency();
    return reported > 0 ? reported : 1;
}

}  // namespace qolt
