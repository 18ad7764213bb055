#pragma once

#include <cstdint>
#include <string>

namespace qolt {

// The logger's configuration; constructing one applies SetDefaults.
class TqoltLogCfg {
  public:
    TqoltLogCfg() { SetDefaults(); }

    // Every field back to its default: file output only, levels ERR, WAN and INF,
    // "qolt.log" in the current directory, rotation above ten million bytes.
    void SetDefaults();

    bool DeleteOnRotate;   // at rotation delete the full log instead of keeping it
    uint32_t Outputs;      // LogOutputFile | LogOutputConsole | LogOutputDebugger; 0 is off
    uint32_t MaxFileSize;  // the next line rotates a file larger than this
    uint32_t LevelMask;    // enabled level bits
    std::string LogFileName;
    std::string Subject;  // shown in the header and footer blocks
};

}  // namespace qolt
