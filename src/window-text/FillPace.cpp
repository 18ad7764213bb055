#include "FillPace.h"

#include <algorithm>

namespace qolt {

FillPace::FillPace(std::chrono::nanoseconds target, size_t fewestLines, size_t mostLines)
    : Target(target),
      Fewest(std::max<size_t>(1, fewestLines)),
      Most(std::max(Fewest, mostLines)),
      Next(Fewest) {}

void FillPace::Took(size_t lines, std::chrono::nanoseconds time) {
    if (lines == 0) return;
    const double perLine =
        std::max(1.0, static_cast<double>(time.count()) / static_cast<double>(lines));
    // A slow slice counts at once; a fast one only by half, as one quiet moment
    // on a busy machine says little about the next.
    PerLine = PerLine == 0 || perLine > PerLine ? perLine : (PerLine + perLine) / 2;
    const double fit = static_cast<double>(Target.count()) / PerLine;
    Next = fit >= static_cast<double>(Most) ? Most
                                            : std::clamp(static_cast<size_t>(fit), Fewest, Most);
}

}  // namespace qolt
