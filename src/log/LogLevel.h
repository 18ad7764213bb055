#pragma once

#include <cstdint>
#include <string_view>

namespace qolt {

// Level bits; this system logs at LogLevelErr only.
inline constexpr int32_t LogLevelErr = 1;
inline constexpr int32_t LogLevelWan = 2;
inline constexpr int32_t LogLevelInf = 4;
inline constexpr int32_t LogLevelVbs = 8;
inline constexpr int32_t LogLevelPrf = 16;
inline constexpr int32_t LogLevelDbg = 32;

// Output bits of TqoltLogCfg::Outputs.
inline constexpr uint32_t LogOutputFile = 1;
inline constexpr uint32_t LogOutputConsole = 2;
inline constexpr uint32_t LogOutputDebugger = 4;

// Name of the smallest power of two not below level: 1 "ERR", 2 "WAN", 3..4
// "INF", 5..8 "VBS", 9..16 "PRF", 17..32 "DBG". Levels above 32 and negative
// levels (whose top bit is set) get "DBG"; level 0 gets "ERR".
std::string_view LogLevelName(int32_t level);

}  // namespace qolt
