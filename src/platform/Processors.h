#pragma once

namespace qolt {

// Cores this process may run on (its affinity mask, so `taskset` counts); at least 1.
unsigned UsableCores();

}  // namespace qolt
