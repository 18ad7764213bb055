/*
 * Puts the site's place and name in front of the single run's progress line, handing the elapsed
 * and remaining times through unchanged.
 */
#include "BatchProgressText.h"

#include "ProgressText.h"
#include "platform/TerminalText.h"

namespace qolt {

std::string BatchProgressLineText(const BatchProgress& progress,
                                  std::chrono::nanoseconds phaseElapsed,
                                  std::optional<std::chrono::nanoseconds> remaining) {
    // Site counts from 0: index 1 of 20 shows as 2 / 20.
    return "第 " + std::to_string(progress.Site + 1) + " / " + std::to_string(progress.SiteCount) +
           " 个考点（" + TerminalSafe(progress.SiteName, TerminalRules{.ReplaceMarks = true}) +
           "）：" + ProgressLineText(progress.Run, phaseElapsed, remaining);
}

}  // namespace qolt
