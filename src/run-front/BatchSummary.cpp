/*
 * Turns a batch's results into what is shown and saved: a table with a tally, the text for each
 * site, the folders worth fixing and the report file. SummariseBatch comes first, since the table,
 * tally and end texts read only its BatchSummary. The site texts go back to the full result, and
 * the saved file joins both.
 */
#include "BatchSummary.h"

#include "RunOutcomeText.h"
#include "platform/Path.h"
#include "platform/TerminalText.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {

namespace {

std::string Shown(const std::string& name) {
    return TerminalSafe(name, TerminalRules{.ReplaceMarks = true});
}

// Renders into memory with the same WriteReport call that fills the window's view, so that both
// carry the same report.
std::string SiteReport(const CheckAndPackResult& result) {
    MemoryReportView view;
    WriteReport(result.Session, result.Outcome, view);
    return view.Text();
}

}  // namespace

BatchSummary SummariseBatch(const BatchResult& batch) {
    BatchSummary summary;
    summary.SiteCount = batch.SiteCount;
    summary.Cancelled = batch.Cancelled;
    summary.StopReason = batch.StopReason;
    for (const SiteRun& run : batch.Runs) {
        const CheckSession& session = run.Result.Session;
        BatchRow row;
        row.Site = Shown(run.Site.Name);
        // Each classified file is in exactly one of the three counts as used here, so their sum is
        // the number of photos shown.
        row.Photos = session.PassCount + session.WarnCount + session.FailCount;
        row.Failures = session.FailCount;
        row.Warnings = session.WarnCount;
        row.Packed = run.Result.Outcome.Result == PackResult::Succeeded;
        if (row.Packed) row.ArchivePath = Shown(run.Result.Outcome.ArchivePath);
        // Whatever is not packed counts as failed, a cancelled site included. With 5 sites, 3 run
        // and 2 packed, this gives 2 succeeded and 1 failed, and BatchEndText finds 2 left.
        ++(row.Packed ? summary.Succeeded : summary.Failed);
        summary.Rows.push_back(std::move(row));
    }
    return summary;
}

std::string PackedText(bool packed) {
    return packed ? "压包成功" : "压包失败";
}

Rgb PackedColour(bool packed) {
    return packed ? ReportBlue : ReportRed;
}

std::string TallyText(const BatchSummary& summary) {
    return std::to_string(summary.SiteCount) + " 个考点：成功 " +
           std::to_string(summary.Succeeded) + " 个，失败 " + std::to_string(summary.Failed) +
           " 个";
}

std::string BatchEndText(const BatchSummary& summary) {
    // Unsigned, so it relies on there being no more rows than sites; RunBatch adds at most one run
    // for each site.
    const size_t left = summary.SiteCount - summary.Rows.size();
    const std::string unchecked =
        left > 0 ? "还有 " + std::to_string(left) + " 个考点没有检查。" : "";
    // A cancel is told before any stop reason, and an empty result means that the batch ran to its
    // end.
    if (summary.Cancelled) return "已取消：已完成的考点的压包文件都已保留。" + unchecked;
    if (!summary.StopReason.empty())
        return "逐个压包已停止，这个原因会让每个考点都压包失败：" + Shown(summary.StopReason) +
               (unchecked.empty() ? "" : " " + unchecked);
    return "";
}

std::vector<std::string> BatchColumns() {
    return {"考点", "照片", "不合格", "警告", "结果", "压包文件"};
}

// Must keep the order of BatchColumns, as headings and cells are matched by position alone.
std::vector<std::string> RowCells(const BatchRow& row) {
    return {row.Site,
            std::to_string(row.Photos),
            std::to_string(row.Failures),
            std::to_string(row.Warnings),
            PackedText(row.Packed),
            row.ArchivePath};
}

std::string BatchSummaryText(const BatchSummary& summary) {
    auto line = [](const std::vector<std::string>& cells) {
        std::string text;
        // The tab goes before each cell but the first, so a line has no tab at its end.
        for (size_t i = 0; i < cells.size(); ++i) text += (i ? "\t" : "") + cells[i];
        return text + "\r\n";
    };
    std::string text = line(BatchColumns());
    for (const BatchRow& row : summary.Rows) text += line(RowCells(row));
    text += TallyText(summary) + "\r\n";
    if (const std::string end = BatchEndText(summary); !end.empty()) text += end + "\r\n";
    return text;
}

// Gives the reason, then the notices, in the order WriteSiteReport uses; change both together.
std::string SiteOutcomeText(const CheckAndPackResult& result, const std::string& runLogPath) {
    const RunOutcomeText outcome = DescribeOutcome(result, runLogPath);
    std::string text;
    if (!outcome.Reason.empty()) text += outcome.Reason + "\r\n";
    for (const std::string& notice : outcome.Notices) text += notice + "\r\n";
    return text;
}

void WriteSiteReport(const CheckAndPackResult& result, const std::string& runLogPath,
                     ReportView& view) {
    WriteReport(result.Session, result.Outcome, view);
    const RunOutcomeText outcome = DescribeOutcome(result, runLogPath);
    if (!outcome.Reason.empty()) {
        // The offset is taken before the line is added, as that is where the reason begins and the
        // red has to start.
        const size_t start = view.Text().size();
        view.AddLine(outcome.Reason);
        view.ColourRange(start, outcome.Reason.size(), ReportRed);
    }
    for (const std::string& notice : outcome.Notices) view.AddLine(notice);
}

std::vector<std::string> FixableSites(const BatchResult& batch) {
    std::vector<std::string> folders;
    for (const SiteRun& run : batch.Runs) {
        const CheckAndPackResult& result = run.Result;
        // A warning alone is enough here, provided that the site was not packed.
        if (!result.Cancelled && !result.FolderMissing &&
            result.Outcome.Result != PackResult::Succeeded &&
            (result.Session.FailCount > 0 || result.Session.WarnCount > 0))
            folders.push_back(result.Folder);
    }
    return folders;
}

std::string BatchReportSuggestion(const BatchResult& batch) {
    if (batch.Runs.empty()) return {};
    // The trailing delimiter is removed first, so that the part cut off is the site's own name.
    // Sites in /x/考试/ give /x/考试_检查报告.txt.
    const std::string parent =
        ExtractFileDir(WithoutTrailingSlashes(batch.Runs.front().Site.Folder));
    // Sites straight on a drive: the report goes beside them, with no folder to be named after.
    if (IsFileSystemRoot(parent)) return WithTrailingSlash(parent) + "检查报告.txt";
    return WithoutTrailingSlashes(parent) + "_检查报告.txt";
}

std::string BatchReportFileText(const BatchResult& batch, const std::string& runLogPath) {
    std::string text = BatchSummaryText(SummariseBatch(batch));
    for (const SiteRun& run : batch.Runs) {
        // The site's name goes through Shown, as in the table, while its report is added
        // unaltered.
        text += "\r\n==== " + Shown(run.Site.Name) + " ====\r\n";
        text += SiteReport(run.Result);
        text += SiteOutcomeText(run.Result, runLogPath);
    }
    return text;
}

}  // namespace qolt
