#pragma once

#include <cstddef>
#include <cstdint>

namespace qolt {

// Code units first, first + step, ... (count of them) map to themselves plus delta.
struct UpcaseRun {
    uint16_t First;
    uint16_t Count;
    uint8_t Step;
    int32_t Delta;
};

// Sorted by First; the runs do not overlap.
extern const UpcaseRun UpcaseRuns[];
extern const size_t UpcaseRunCount;

}  // namespace qolt
