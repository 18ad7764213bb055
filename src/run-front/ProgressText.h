#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "RunWork.h"
#include "run-model/DurationText.h"
#include "run-model/RunControl.h"

namespace qolt {

// What a phase is called in the windows' progress line ("正在检查照片") and,
// shorter, in the console's status line ("正在检查").
[[nodiscard]] const char* PhaseName(RunPhase phase);
[[nodiscard]] const char* PhaseShortName(RunPhase phase);

// Both amounts in the unit the total calls for: "512 / 900 字节", "1.5 / 600.0 MB".
[[nodiscard]] std::string BytesText(uint64_t done, uint64_t total);

// The progress line during a run, for example "正在检查照片：120 / 3000 个文件，剩余约
// 25 秒", the time left being the whole run's. A phase without totals, and the
// wait after a complete check, show the time taken so far instead; so does the
// flush after a complete pack, "正在写入磁盘…已用 4 秒，剩余约 6 秒". A fix counts its photos,
// "正在修正照片：12 / 40 个文件…", and has nothing to wait for after the last one.
[[nodiscard]] std::string ProgressLineText(const RunProgress& progress,
                                           std::chrono::nanoseconds phaseElapsed,
                                           std::optional<std::chrono::nanoseconds> remaining,
                                           RunWork work = RunWork::CheckAndPack);

// The progress line while a finished run's report is added to the view.
inline constexpr const char* ReportFillText = "正在显示报告…";
// The progress line once the run has been asked to stop, until it has.
inline constexpr const char* CancellingText = "正在取消…";

// The bar's position in thousandths; none (a busy bar) where the text shows the time taken.
[[nodiscard]] std::optional<int> ProgressPermille(const RunProgress& progress,
                                                  RunWork work = RunWork::CheckAndPack);

}  // namespace qolt
