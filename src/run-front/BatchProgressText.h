#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "BatchRun.h"

namespace qolt {

// The batch's one progress line: "第 2 / 20 个考点（第02考点）：" and the site's own
// line, with the time left for the whole batch.
[[nodiscard]] std::string BatchProgressLineText(const BatchProgress& progress,
                                                std::chrono::nanoseconds phaseElapsed,
                                                std::optional<std::chrono::nanoseconds> remaining);

}  // namespace qolt
