#include "ProgressText.h"

#include <cstdio>
#include <optional>

#include "cli/TerminalText.h"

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
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// The share of the phase done, from bytes when their total is known, else from files.
std::optional<double> ShareDone(const RunProgress& p) {
    if (p.BytesTotal > 0)
        return static_cast<double>(p.BytesDone) / static_cast<double>(p.BytesTotal);
    if (p.FilesTotal > 0)
        return static_cast<double>(p.FilesDone) / static_cast<double>(p.FilesTotal);
    return std::nullopt;
}

// An estimate needs a second of the phase behind it, and some of the work.
constexpr std::chrono::milliseconds EstimateAfter{1000};

}  // namespace

std::string ProgressText(std::string_view folder, const RunProgress& progress,
                         std::chrono::milliseconds phaseElapsed, size_t columns) {
    std::string tail;
    if (progress.Phase == RunPhase::Checking && progress.FilesTotal > 0)
        tail += std::to_string(progress.FilesDone) + "/" + std::to_string(progress.FilesTotal) +
                " 个文件  ";
    if (progress.BytesTotal > 0)
        tail += Megabytes(progress.BytesDone) + "/" + Megabytes(progress.BytesTotal) + " MB  ";

    const std::optional<double> share = ShareDone(progress);
    if (!share) {
        tail +=
            "已用 " + DurationText(std::chrono::duration_cast<std::chrono::seconds>(phaseElapsed));
    } else if (*share <= 0.0 || phaseElapsed < EstimateAfter) {
        tail += "剩余时间估算中";
    } else {
        const double left = static_cast<double>(phaseElapsed.count()) * (1.0 - *share) / *share;
        tail += "剩余约 " +
                DurationText(std::chrono::seconds(static_cast<long long>(left / 1000.0 + 0.5)));
    }

    const std::string head = std::string(PhaseWord(progress.Phase)) + " ";
    const size_t fixed = DisplayWidth(head) + 2 + DisplayWidth(tail);
    if (fixed + 1 <= columns) {
        return head + TailThatFits(folder, columns - fixed) + "  " + tail;
    }
    return HeadThatFits(head + std::string(folder) + "  " + tail, columns);
}

}  // namespace qolt
