/*
 * Turns a byte count into a percentage and prints it only when it rises; an empty total counts as
 * 100%.
 */
#include "ProgressMeter.h"

namespace qolt {

void ProgressMeter::Update(uint64_t done) {
    if (done > Total) done = Total;
    // The 128-bit product keeps done * 100 from overflowing.
    const int percent =
        Total == 0 ? 100 : static_cast<int>(static_cast<unsigned __int128>(done) * 100 / Total);
    if (percent <= Last) return;
    Last = percent;
    std::fprintf(Out, "\b\b\b\b%3d%%", percent);
    std::fflush(Out);
}

}  // namespace qolt
