#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "check/RunControl.h"

namespace qolt {

// One status line for a run: the phase, the folder, what is done of the total
// (files while checking, bytes throughout) and the time left, estimated from the
// share done so far in the phase; the elapsed time when the total is unknown.
// Fits in the columns, shortening the folder first. The folder must be terminal-safe.
std::string ProgressText(std::string_view folder, const RunProgress& progress,
                         std::chrono::milliseconds phaseElapsed, size_t columns);

// "12 秒", "2 分 05 秒", "1 小时 02 分".
std::string DurationText(std::chrono::seconds duration);

}  // namespace qolt
