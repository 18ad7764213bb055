#pragma once

#include <ctime>

namespace qolt {

// The calendar time of a moment in the local time zone, safe to call from any
// thread; all fields zero when the system cannot express it.
std::tm LocalTime(std::time_t when);

}  // namespace qolt
