/*
 * Prints a LogTime as fixed-width, zero-padded text with the largest unit first, so stamps of one
 * century sort by time; the year keeps its last two digits.
 */
#include "LogEnvironment.h"

#include <cstdio>

namespace qolt {

std::string FormatLineStamp(const LogTime& t, char timeSeparator) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d-%02d%c%02d%c%02d %03d", t.Year % 100,
                  t.Month, t.Day, t.Hour, timeSeparator, t.Minute, timeSeparator, t.Second,
                  t.Millisecond);
    return buffer;
}

// 2024-03-05 07:08:09.012 gives 240305_070809012.
std::string FormatRotationStamp(const LogTime& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d%02d%02d_%02d%02d%02d%03d", t.Year % 100, t.Month,
                  t.Day, t.Hour, t.Minute, t.Second, t.Millisecond);
    return buffer;
}

}  // namespace qolt
