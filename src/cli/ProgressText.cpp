/*
 * Builds the status line as phase, folder, counts and time, fitted to the given columns. The
 * counts and the time are put together first, because their width decides how much room the folder
 * gets.
 */
#include "cli/ProgressText.h"

#include <cstdio>
#include <optional>

#include "cli/TerminalText.h"
#include "window-text/RunEstimate.h"

namespace qolt {

namespace {

const char* PhaseWord(RunPhase phase) {
    switch (phase) {
        case RunPhase::Checking:
            return "正在检查";
        case RunPhase::Packing:
            return "正在压包";
        case RunPhase::Testing:
            return "正在测试";
    }
    return "";
}

std::string Megabytes(uint64_t bytes) {
    char text[32];
    // Units of 1024 * 1024 bytes: 1572864 gives "1.5".
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

}  // namespace

std::string ProgressText(std::string_view folder, const RunProgress& progress,
                         std::chrono::nanoseconds phaseElapsed,
                         std::optional<std::chrono::nanoseconds> remaining, size_t columns) {
    std::string tail;
    if (progress.Phase == RunPhase::Checking && progress.FilesTotal > 0)
        tail += std::to_string(progress.FilesDone) + "/" + std::to_string(progress.FilesTotal) +
                " 个文件  ";
    if (progress.BytesTotal > 0)
        tail += Megabytes(progress.BytesDone) + "/" + Megabytes(progress.BytesTotal) + " MB  ";
    if (PackFlushing(progress)) tail += std::string(FlushText) + "  ";

    // File counts matter only while checking; the other phases need a byte total before an
    // estimate is announced.
    const bool totals = progress.BytesTotal > 0 ||
                        (progress.Phase == RunPhase::Checking && progress.FilesTotal > 0);
    // An estimate wins when there is one. Without it, elapsed time is shown if there are no totals
    // to estimate from or the pack is flushing.
    if (remaining)
        tail += "剩余约 " + DurationText(*remaining);
    else if (totals && !PackFlushing(progress))
        tail += "剩余时间估算中";
    else
        tail +=
            "已用 " + DurationText(std::chrono::duration_cast<std::chrono::seconds>(phaseElapsed));

    const std::string head = std::string(PhaseWord(progress.Phase)) + " ";
    // The 2 is the gap before the tail. With a head of 9 columns and a tail of 30, fixed is 41: 79
    // columns leave 38 for the folder, while 41 or fewer leave none and the whole line is cut from
    // its end.
    const size_t fixed = DisplayWidth(head) + 2 + DisplayWidth(tail);
    if (fixed + 1 <= columns) {
        return head + TailThatFits(folder, columns - fixed) + "  " + tail;
    }
    return HeadThatFits(head + std::string(folder) + "  " + tail, columns);
}

}  // namespace qolt
