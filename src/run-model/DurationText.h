#pragma once

#include <chrono>
#include <string>

namespace qolt {

// How long a run took or still needs, as the window and the console show it:
// "25 秒", "3 分 05 秒", "1 小时 02 分". A time below zero counts as none.
std::string DurationText(std::chrono::seconds duration);

// The same for a finer time; a part of a second counts as a whole one.
std::string DurationText(std::chrono::nanoseconds duration);

}  // namespace qolt
