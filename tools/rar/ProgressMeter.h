#pragma once

#include <cstdint>
#include <cstdio>

namespace qolt {

// The overall percentage of the bytes, as RAR's console tools show it: four
// backspaces and "%3d%%", flushed at once, each time it has grown by at
// least one. Printed at the start of a line, so that on a terminal the next
// line writes over it and the rest of the output reads as before.
class ProgressMeter {
  public:
    ProgressMeter(std::FILE* out, uint64_t total) : Out(out), Total(total) {}
    void Update(uint64_t done);
    void Complete() { Update(Total); }
    int Shown() const { return Last; }

  private:
    std::FILE* Out;
    uint64_t Total;
    int Last = 0;
};

}  // namespace qolt
