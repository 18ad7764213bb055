/*
 * Turns a finished fix run into the Chinese text the operator reads. An error or a cancelled run
 * each gives one short message and ends there, so counts and paths appear only for a run that went
 * through.
 */
#include "FixSummary.h"

namespace qolt {

std::string FixCountsText(const FixResult& result) {
    return "已修正 " + std::to_string(result.Count(FixOutcome::Fixed)) + " 张，原样复制 " +
           std::to_string(result.Count(FixOutcome::Copied)) + " 张，无法修正 " +
           std::to_string(result.Count(FixOutcome::NotFixed)) + " 张。";
}

std::string FixSummaryText(const FixResult& result, const ShowName& showName, bool withNotFixed) {
    if (!result.Error.empty()) return "未修正：" + result.Error + "\n";
    if (result.Cancelled) return "修正已取消，没有留下新文件夹。\n";
    std::string text = FixCountsText(result) + "\n";
    if (result.OutputFolder.empty()) {
        text += "没有一张相片能修正，没有建立新文件夹。\n";
    } else {
        text += "修正后的相片在：" + showName(result.OutputFolder) + "\n";
    }
    if (withNotFixed && result.Count(FixOutcome::NotFixed) > 0) {
        text += "无法修正（未复制到新文件夹）：\n";
        int number = 0;
        for (const FixedPhoto& photo : result.Photos) {
            // Skipped photos do not use up a number: with outcomes Fixed, NotFixed, Copied,
            // NotFixed the two failures are listed as 1) and 2).
            if (photo.Outcome != FixOutcome::NotFixed) continue;
            text += std::to_string(++number) + ") " + showName(photo.Name) + "   " +
                    showName(photo.Reason) + "\n";
        }
    }
    for (const std::string& name : result.CarriedOver)
        text += "另原样复制了 " + showName(name) + "\n";
    return text;
}

}  // namespace qolt
