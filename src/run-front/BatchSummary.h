#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BatchRun.h"
#include "run-model/ReportView.h"

namespace qolt {

// One site's line of the summary, its names safe to show.
struct BatchRow {
    std::string Site;
    int32_t Photos = 0;  // files the check classified
    int32_t Failures = 0;
    int32_t Warnings = 0;
    bool Packed = false;
    std::string ArchivePath;  // only when packed
};

struct BatchSummary {
    std::vector<BatchRow> Rows;  // the sites that ran, in name order
    size_t SiteCount = 0;
    size_t Succeeded = 0;
    size_t Failed = 0;
    bool Cancelled = false;
    std::string StopReason;
};

[[nodiscard]] BatchSummary SummariseBatch(const BatchResult& batch);

// "压包成功" or "压包失败".
[[nodiscard]] std::string PackedText(bool packed);
// Its colour in a row: the report's own for "压包成功！" (blue) and "压包失败！" (red).
[[nodiscard]] Rgb PackedColour(bool packed);
// "N 个考点：成功 a 个，失败 b 个".
[[nodiscard]] std::string TallyText(const BatchSummary& summary);
// Why the batch ended early, with the sites left unchecked; empty when it ran to its end.
[[nodiscard]] std::string BatchEndText(const BatchSummary& summary);
// The columns' headings, in the table's order.
[[nodiscard]] std::vector<std::string> BatchColumns();
// A row's cells, in the columns' order.
[[nodiscard]] std::vector<std::string> RowCells(const BatchRow& row);

// The summary as text, lines ending in CR LF as the report's do: the headings
// and each row with their cells between tabs, the tally, then the end's text.
[[nodiscard]] std::string BatchSummaryText(const BatchSummary& summary);

// The text below a site's report in the window: the reason and the notices.
[[nodiscard]] std::string SiteOutcomeText(const CheckAndPackResult& result,
                                          const std::string& runLogPath);

// A chosen row's site in the view: its report, then the reason (red) and the
// notices, as below a single run's report.
void WriteSiteReport(const CheckAndPackResult& result, const std::string& runLogPath,
                     ReportView& view);

// The sites a fix could help, in the batch's order: not packed, not cancelled,
// with a failure or a warning.
[[nodiscard]] std::vector<std::string> FixableSites(const BatchResult& batch);

// Where the batch's report is offered to be saved: beside the folder that holds
// the first site, "<that folder>_检查报告.txt".
[[nodiscard]] std::string BatchReportSuggestion(const BatchResult& batch);

// One UTF-8 file for the whole batch: the summary, then each site's heading,
// its report byte for byte and the text below it.
[[nodiscard]] std::string BatchReportFileText(const BatchResult& batch,
                                              const std::string& runLogPath);

}  // namespace qolt
