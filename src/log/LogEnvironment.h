#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qolt {

// Local wall-clock time to the millisecond.
struct LogTime {
    int Year = 0;  // full year, e.g. 2024
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

// What the logger asks of the system, replaceable piece by piece so that a
// test can pin every character of a line.
struct LogEnvironment {
    std::function<LogTime()> Now;
    std::function<uint32_t()> ProcessId;
    std::function<uint32_t()> ThreadId;
    // POSIX locales hold whole time formats, never a separate time separator
    // (zh_CN's is "%H时%M分%S秒"), so the system answer there is always ":";
    // on Windows it is the user's locale's (GetLocaleInfoW).
    std::function<char()> TimeSeparator;
    std::function<std::string()> ApplicationPath;
    // Path of the file that holds the code at module; null stands for the program.
    std::function<std::string(const void* module)> ModulePath;

    // The real clock, process and thread ids, time separator and program path.
    static LogEnvironment System();
};

// "yy/mm/dd-hh:nn:ss zzz" with the given time separator.
std::string FormatLineStamp(const LogTime& time, char timeSeparator);

// "yymmdd_hhnnsszzz".
std::string FormatRotationStamp(const LogTime& time);

}  // namespace qolt
