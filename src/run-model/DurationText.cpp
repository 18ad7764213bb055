/*
 * Writes a duration in at most two units and drops what is finer.
 */
#include "DurationText.h"

#include <algorithm>
#include <cstdio>

namespace qolt {

std::string DurationText(std::chrono::seconds duration) {
    // For example, 3725 seconds give 3725 / 3600 = 1 and 3725 / 60 % 60 = 2, shown as "1 小时 02 分"
    // without the last 5 seconds.
    const long long seconds = std::max<long long>(duration.count(), 0);
    char text[64];
    if (seconds < 60)
        std::snprintf(text, sizeof text, "%lld 秒", seconds);
    else if (seconds < 3600)
        std::snprintf(text, sizeof text, "%lld 分 %02lld 秒", seconds / 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld 小时 %02lld 分", seconds / 3600, seconds / 60 % 60);
    return text;
}

std::string DurationText(std::chrono::nanoseconds duration) {
    // Rounds up before the unit is chosen, so 59.2 seconds show as "1 分 00 秒".
    return DurationText(std::chrono::ceil<std::chrono::seconds>(duration));
}

}  // namespace qolt
