#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "run-model/DurationText.h"
#include "run-model/RunControl.h"

namespace qolt {

// One status line for a run: the phase, the folder, what is done of the total
// (files while checking, bytes throughout) and the time the whole run has left
// (RunEstimate, as the windows show it); the phase's elapsed time when it has no
// totals, and the flush after a complete pack. Fits in the columns, shortening the
// folder first. The folder must be terminal-safe.
std::string ProgressText(std::string_view folder, const RunProgress& progress,
                         std::chrono::nanoseconds phaseElapsed,
                         std::optional<std::chrono::nanoseconds> remaining, size_t columns);

}  // namespace qolt
