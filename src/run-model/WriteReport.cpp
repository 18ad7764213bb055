/*
 * Appends the report to a view in a fixed order, failure block, warning block, tally and pack
 * result, and only then colours it. The colouring finds its phrases by their text, so each one has
 * to be worded exactly as it was added. WarnAdvice and FailNotice build the two phrases that carry
 * a count, which gives both passes the same string.
 */
#include "WriteReport.h"

#include <string>

#include "HighlightPhrase.h"
#include "ReportBlocks.h"

namespace qolt {
namespace {

std::string WarnAdvice(int32_t warnCount) {
    return "但有" + std::to_string(warnCount) +
           "个图片比例与系统标准比例(390*567)不符,会造成照片失真，建议修改照片后重新压包。";
}

std::string FailNotice(int32_t failCount) {
    return "有 " + std::to_string(failCount) +
           " 个文件未通过检查 ，程序未对所选照片文件夹进行压包。";
}

void AddPackSection(const CheckSession& s, const PackOutcome& outcome, ReportView& view) {
    switch (outcome.Result) {
        case PackResult::Succeeded:
            view.AddLine("压包成功！");
            // Warnings do not stop a pack. With WarnCount 3 the success line is followed by the
            // advice naming 3 photos instead of the line saying that the check passed.
            if (s.WarnCount == 0) {
                view.AddLine("照片检查通过，对照片文件夹压包任务完成。");
                view.AddLine("生成的文件路径:  " + outcome.ArchivePath);
            } else {
                view.AddLine(WarnAdvice(s.WarnCount));
                view.AddLine("生成的文件路径:  " + outcome.ArchivePath + "。");
            }
            break;
        case PackResult::Failed:
            view.AddLine("压包失败！");
            break;
        case PackResult::NotAttempted:
            view.AddLine("压包失败！");
            // Failed photos are the first reason given for a pack not attempted; without any, the
            // folder is reported as holding no photos.
            if (s.FailCount != 0) {
                view.AddLine(FailNotice(s.FailCount));
                view.AddLine("建议调整相片的比例为390*567,大小小于1024KB后重新压包。");
            } else {
                view.AddLine("该文件夹下没有考生照片 ，程序未对所选照片文件夹进行压包。");
            }
            break;
    }
}

}  // namespace

void WriteReport(const CheckSession& s, const PackOutcome& outcome, ReportView& view) {
    const std::string failText = BlockText(s, CheckVerdict::Failed);
    const std::string warnText = BlockText(s, CheckVerdict::Warned);

    view.AddLine(failText);
    // The block's line is added even when its text is empty, but the separator only with a count
    // above 0. ReportEntries works out the warning block's offset from this layout, so a change
    // here has to be made there too.
    if (s.FailCount != 0) view.AddLine(ReportSeparator);
    view.AddLine(warnText);
    if (s.WarnCount != 0) view.AddLine(ReportSeparator);
    view.AddLine("检查结果:");
    view.AddLine("未通过检查文件数 ( " + std::to_string(s.FailCount) + " )     " + "警告文件数 ( " +
                 std::to_string(s.WarnCount) + " )     " + "通过检查文件数 ( " +
                 std::to_string(s.PassCount) + " )     ");
    view.AddLine(ReportSeparator);
    view.AddLine("压包结果:");
    AddPackSection(s, outcome, view);

    // Later colourings win where they overlap.
    HighlightPhrase(WarnAdvice(s.WarnCount), view, ReportBlue);
    // Either block may be empty here, and the phrases passed below include ones this report did
    // not get, such as the success line after a failed pack.
    HighlightPhrase(failText, view, ReportRed);
    HighlightPhrase(warnText, view, ReportBlue);
    HighlightPhrase(FailNotice(s.FailCount), view, ReportRed);
    HighlightPhrase("压包失败！", view, ReportRed);
    HighlightPhrase("压包成功！", view, ReportBlue);
}

}  // namespace qolt
