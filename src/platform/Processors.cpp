/*
 * Counts the CPUs in the affinity mask, with fallbacks.
 */
#include "Processors.h"

#include <sched.h>

#include <thread>

namespace qolt {

unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fails where the kernel's CPU mask is wider than cpu_set_t.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned reported = std::thread::hardware_concurrency();
    return reported > 0 ? reported : 1;
}

}  // namespace qolt
