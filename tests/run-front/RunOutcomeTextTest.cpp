// What a window adds below a run's report, and what its error box says: every
// run that comes to nothing says why, in red and (unless the operator
// cancelled) in the box.
#include "run-front/RunOutcomeText.h"

#include <gtest/gtest.h>

#include "run-model/MemoryReportView.h"

namespace qolt {
namespace {

// An empty Reason expects no reason at all, as for a run that packed.
struct OutcomeCase {
    const char* Name;
    CheckAndPackResult Result;
    std::string LogPath;
    std::string Reason;  // "*" followed by text: the reason contains that text
    bool InBox;
};

// GoogleTest finds this function by its name and argument type and prints the case's name in a
// failure message, not the raw bytes of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.Name;
}

// The cancel is a flag apart from the pack's result, so it can be combined with Failed as well as
// with NotAttempted.
CheckAndPackResult Outcome(PackResult result, std::string reason, bool cancelled = false) {
    CheckAndPackResult r;
    r.Outcome.Result = result;
    r.Outcome.Reason = std::move(reason);
    r.Cancelled = cancelled;
    return r;
}

class DescribeOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(DescribeOutcomeTest, GivesAReasonForEveryFailure) {
    const OutcomeCase& c = GetParam();
    const RunOutcomeText text = DescribeOutcome(c.Result, c.LogPath);
    // The star is for reasons that DescribeOutcome words itself: *已取消 passes wherever 已取消 stands
    // in the text, so the rest of the sentence may change.
    if (!c.Reason.empty() && c.Reason[0] == '*')
        EXPECT_NE(text.Reason.find(c.Reason.substr(1)), std::string::npos) << text.Reason;
    else
        EXPECT_EQ(text.Reason, c.Reason);
    EXPECT_EQ(text.ShowInBox, c.InBox);
    EXPECT_EQ(text.Notices, c.Result.Notices);
}

// A reason that came with the result is passed on unchanged, even after a cancel. Without one, a
// cancel and a failed tool get a text of their own, the latter with the log's path if there is
// one; a run that was not attempted and not cancelled gets none. Case names become part of the
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DescribeOutcomeTest,
    ::testing::Values(
        OutcomeCase{"CoreReason", Outcome(PackResult::Failed, "磁盘空间不足，无法写入压缩包。"),
                    "/s/qolt.log", "磁盘空间不足，无法写入压缩包。", true},
        OutcomeCase{"FolderGone",
                    Outcome(PackResult::NotAttempted, "所选文件夹不存在或无法读取：/照片/a"), "",
                    "所选文件夹不存在或无法读取：/照片/a", true},
        OutcomeCase{"CancelWithReason", Outcome(PackResult::Failed, "已取消：检查未完成。", true),
                    "", "已取消：检查未完成。", false},
        OutcomeCase{"CancelWithout", Outcome(PackResult::Failed, "", true), "", "*已取消", false},
        OutcomeCase{"CancelledWhileNothingWasPacked", Outcome(PackResult::NotAttempted, "", true),
                    "", "*已取消", false},
        OutcomeCase{"ToolFailedWithLog", Outcome(PackResult::Failed, ""),
                    "/home/a/.local/state/photopack/qolt.log",
                    "*运行日志 /home/a/.local/state/photopack/qolt.log", true},
        OutcomeCase{"ToolFailedWithoutLog", Outcome(PackResult::Failed, ""), "", "*工具运行失败",
                    true},
        OutcomeCase{"Packed", Outcome(PackResult::Succeeded, ""), "/s/qolt.log", "", false},
        OutcomeCase{"PhotosStoodInTheWay", Outcome(PackResult::NotAttempted, ""), "/s/qolt.log", "",
                    false}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return info.param.Name; });

// The table's results carry no notices, so this is where a filled list is seen to come through,
// and on a run without a reason.
TEST(DescribeOutcome, KeepsTheNotices) {
    CheckAndPackResult result = Outcome(PackResult::Succeeded, "");
    result.Notices = {"旧的压缩包已保留为 第一批.uif.bak", "有 2 个文件在检查后被修改"};
    EXPECT_EQ(DescribeOutcome(result, "").Notices, result.Notices);
}

TEST(AddOutcome, TheReasonInRedThenTheNoticesBelowTheReportsOwnLines) {
    RunOutcomeText outcome;
    outcome.Reason = "磁盘空间不足，无法写入压缩包。";
    outcome.Notices = {"旧的压缩包已保留为 第一批.uif.bak", "有 2 个文件在检查后被修改"};
    MemoryReportView view;
    view.AddLine("检查通过：3");
    AddOutcome(view, outcome);
    const std::string text = view.Text();
    const std::string head = "检查通过：3\r\n";
    ASSERT_EQ(text, head + outcome.Reason + "\r\n" + outcome.Notices[0] + "\r\n" +
                        outcome.Notices[1] + "\r\n");
    EXPECT_FALSE(view.ColourAt(0)) << "the report's own lines stay as they were";
    // Offsets count bytes: a Chinese character takes three in UTF-8, and each of them must be red.
    for (size_t at = head.size(); at < head.size() + outcome.Reason.size(); ++at)
        ASSERT_EQ(view.ColourAt(at), ReportRed) << at;
    // Starts at the \r\n right after the reason, so the red may not run into the line end.
    for (size_t at = head.size() + outcome.Reason.size(); at < text.size(); ++at)
        ASSERT_FALSE(view.ColourAt(at)) << "a notice is no reason: " << at;
    // The box joins the same lines with a bare \n and has none at the end, unlike the view.
    EXPECT_EQ(OutcomeBoxText(outcome),
              outcome.Reason + "\n" + outcome.Notices[0] + "\n" + outcome.Notices[1]);
}

// A missing reason must not leave a blank line: the first call adds nothing, and the second puts
// its notice directly below the report's line.
TEST(AddOutcome, NoReasonAddsOnlyTheNotices) {
    RunOutcomeText outcome;
    MemoryReportView view;
    view.AddLine("压包成功！");
    AddOutcome(view, outcome);
    EXPECT_EQ(view.Text(), "压包成功！\r\n");
    outcome.Notices = {"旧的压缩包已保留为 第一批.uif.bak"};
    AddOutcome(view, outcome);
    EXPECT_EQ(view.Text(), "压包成功！\r\n旧的压缩包已保留为 第一批.uif.bak\r\n");
    // The last byte of the notice, just before its \r\n.
    EXPECT_FALSE(view.ColourAt(view.Text().size() - 3));
}

}  // namespace
}  // namespace qolt
