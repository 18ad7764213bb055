#include "LogLevel.h"

#include <iterator>

namespace qolt {

std::string_view LogLevelName(int32_t level) {
    static constexpr std::string_view Names[] = {"ERR", "WAN", "INF", "VBS", "PRF", "DBG"};
    constexpr int Last = static_cast<int>(std::size(Names)) - 1;
    if (level < 0) return Names[Last];
    // Integer form of ceil(log2(level)): exact where floating point could round.
    int index = 0;
    while (index < Last && (int64_t{1} << index) < level) ++index;
    return Names[index];
}

}  // namespace qolt
