#pragma once

#include <chrono>
#include <cstddef>

namespace qolt {

// How many lines of a report the next slice of a fill adds: as many as the
// slices so far say fit in the time a slice may take, within bounds, so that a
// busy machine gets smaller slices and the event loop still turns often.
class FillPace {
  public:
    FillPace(std::chrono::nanoseconds target, size_t fewestLines, size_t mostLines);

    size_t Lines() const { return Next; }
    // A slice added lines in that time.
    void Took(size_t lines, std::chrono::nanoseconds time);

  private:
    std::chrono::nanoseconds Target;
    size_t Fewest;
    size_t Most;
    size_t Next;
    // Nanoseconds per line, smoothed over the slices; 0 before the first.
    double PerLine = 0;
};

}  // namespace qolt
