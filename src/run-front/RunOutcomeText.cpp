/*
 * Condenses a run's result into a reason and notices, which AddOutcome writes below the report and
 * OutcomeBoxText joins for the error box.
 */
#include "RunOutcomeText.h"

namespace qolt {

RunOutcomeText DescribeOutcome(const CheckAndPackResult& result, const std::string& runLogPath) {
    RunOutcomeText text;
    text.Notices = result.Notices;
    text.Reason = result.Outcome.Reason;
    // A reason from the core is kept as it is. The cancel is tested before the failure, so a
    // cancelled run whose pack also failed is not blamed on a tool.
    if (text.Reason.empty() && result.Cancelled) {
        text.Reason = "已取消：本次检查和压包没有完成。";
    } else if (text.Reason.empty() && result.Outcome.Result == PackResult::Failed) {
        // Every refusal comes with its reason, so this was a tool run that failed.
        text.Reason =
            runLogPath.empty()
                ? "压包或测试压缩包的工具运行失败，没有运行日志可以说明原因。"
                : "压包或测试压缩包的工具运行失败，原因记录在运行日志 " + runLogPath + " 中。";
    }
    text.ShowInBox = !text.Reason.empty() && !result.Cancelled;
    return text;
}

void AddOutcome(ReportView& view, const RunOutcomeText& outcome) {
    if (!outcome.Reason.empty()) {
        // Taken before the line is added, as the colouring needs the offset where the reason will
        // begin.
        const size_t start = view.Text().size();
        view.AddLine(outcome.Reason);
        view.ColourRange(start, outcome.Reason.size(), ReportRed);
    }
    for (const std::string& notice : outcome.Notices) view.AddLine(notice);
}

std::string OutcomeBoxText(const RunOutcomeText& outcome) {
    std::string text = outcome.Reason;
    for (const std::string& notice : outcome.Notices) text += "\n" + notice;
    return text;
}

}  // namespace qolt
