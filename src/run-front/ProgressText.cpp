/*
 * Turns a run's progress into the status line and the bar's position. ProgressLineText tries the
 * special cases first (a fix, the wait after the check, the flush after the pack) and only then
 * builds the ordinary line of phase, amounts and time left. ProgressPermille relies on the same
 * tests and amounts from RunEstimate, so text and bar change over together.
 */
#include "ProgressText.h"

#include <algorithm>
#include <cstdio>

#include "RunEstimate.h"

namespace qolt {
namespace {

std::string Printed(const char* format, double a, double b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

struct PhaseNames {
    RunPhase Phase;
    const char* Name;
    const char* ShortName;
};
constexpr PhaseNames Names[] = {
    {RunPhase::Checking, "正在检查照片", "正在检查"},
    {RunPhase::Packing, "正在压包", "正在压包"},
    {RunPhase::Testing, "正在测试压缩包", "正在测试"},
};

const PhaseNames& NamesOf(RunPhase phase) {
    for (const PhaseNames& names : Names)
        if (names.Phase == phase) return names;
    // Reached only by a phase outside the table; the caller then gets the check's names instead of
    // a null pointer.
    return Names[0];
}

}  // namespace

const char* PhaseName(RunPhase phase) {
    return NamesOf(phase).Name;
}

const char* PhaseShortName(RunPhase phase) {
    return NamesOf(phase).ShortName;
}

std::string BytesText(uint64_t done, uint64_t total) {
    constexpr double KiB = 1024.0;
    const auto d = static_cast<double>(done);
    const auto t = static_cast<double>(total);
    // The total alone picks the unit, so both numbers share it: 1,572,864 bytes done of 600 MB
    // prints "1.5 / 600.0 MB", although a small done may then read 0.0.
    if (total < 1024) return std::to_string(done) + " / " + std::to_string(total) + " 字节";
    if (t < KiB * KiB) return Printed("%.1f / %.1f KB", d / KiB, t / KiB);
    if (t < KiB * KiB * KiB) return Printed("%.1f / %.1f MB", d / KiB / KiB, t / KiB / KiB);
    return Printed("%.2f / %.2f GB", d / KiB / KiB / KiB, t / KiB / KiB / KiB);
}

namespace {

std::string FixLineText(const RunProgress& progress, std::chrono::nanoseconds elapsed,
                        std::optional<std::chrono::nanoseconds> remaining) {
    std::string text = "正在修正照片";
    if (progress.FilesTotal == 0) return text + "：已用 " + DurationText(elapsed);
    text += "：" + std::to_string(progress.FilesDone) + " / " +
            std::to_string(progress.FilesTotal) + " 个文件";
    if (progress.FilesDone >= progress.FilesTotal) return text;
    return text + (remaining ? "，剩余约 " + DurationText(*remaining) : "，正在估算剩余时间");
}

}  // namespace

std::string ProgressLineText(const RunProgress& progress, std::chrono::nanoseconds phaseElapsed,
                             std::optional<std::chrono::nanoseconds> remaining, RunWork work) {
    if (work == RunWork::Fix) return FixLineText(progress, phaseElapsed, remaining);
    // Tested before the general line, which would otherwise stand at "3000 / 3000" for the whole
    // wait.
    if (CheckComplete(progress))
        return "照片已全部检查，正在压包并测试：已用 " + DurationText(phaseElapsed);
    if (PackFlushing(progress))
        return std::string(FlushText) + "已用 " + DurationText(phaseElapsed) +
               (remaining ? "，剩余约 " + DurationText(*remaining) : "");
    std::string text = PhaseName(progress.Phase);
    const PhaseAmount amount = AmountOf(progress);
    if (amount.Total == 0) return text + "：已用 " + DurationText(phaseElapsed);
    if (progress.Phase == RunPhase::Checking)
        text +=
            "：" + std::to_string(amount.Done) + " / " + std::to_string(amount.Total) + " 个文件";
    else
        text += "：" + BytesText(amount.Done, amount.Total);
    return text + (remaining ? "，剩余约 " + DurationText(*remaining) : "，正在估算剩余时间");
}

std::optional<int> ProgressPermille(const RunProgress& progress, RunWork work) {
    const PhaseAmount amount = AmountOf(progress);
    // The zero test also guards the division below. A fix is exempt from the two waits, so its bar
    // reaches 1000 after the last photo instead of turning busy.
    if (amount.Total == 0 ||
        (work == RunWork::CheckAndPack && (CheckComplete(progress) || PackFlushing(progress))))
        return std::nullopt;
    // Clamped so that a done beyond its total still gives 1000; the cast cuts off the fraction, so
    // 2 of 3 gives 666.
    const uint64_t done = std::min(amount.Done, amount.Total);
    return static_cast<int>(static_cast<double>(done) / static_cast<double>(amount.Total) * 1000.0);
}

}  // namespace qolt
