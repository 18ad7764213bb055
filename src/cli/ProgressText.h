#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "check/DurationText.h"
#include "check/RunControl.h"

namespace qolt {

// One status line for a run: the phase, the folder, what is done of the total
// (files while checking, bytes throughout) and the time left, estimated from the
// share done so far in the phase; the elapsed time when the total is unknown.
// Fits in the columns, shortening the folder first. The folder must be terminal-safe.
std::string ProgressText(std::string_view folder, const RunProgress& progress,
                         std::chrono::milliseconds phaseElapsed, size_t columns);

}  // namespace qolt
