#include "WindowTexts.h"

namespace qolt {

const char* CloseQuestion(WindowJob job) {
    // The fixes of a batch's sites, as the batch itself, ask about the run.
    return job == WindowJob::Fix ? "正在修正照片。要取消修正并关闭窗口吗？"
                                 : "正在检查并压包。要取消这次运行并关闭窗口吗？";
}

std::string FolderNotOpenedText(std::string_view shownFolder) {
    return "无法打开文件夹 " + std::string(shownFolder);
}

std::string CheckCorrectedQuestion(std::string_view summary) {
    return std::string(summary) + "\n\n要现在检查并压包修正后的照片文件夹吗？";
}

std::string ReplaceWithCorrectedQuestion(std::string_view summary, std::string_view name) {
    const std::string n(name);
    return std::string(summary) +
           "\n\n要用修正后的照片替换原来的照片文件夹吗？原来的文件夹改名为“" + n +
           "_原始”保留，不会删除；修正后的照片放到“" + n + "”，然后检查并压包，生成“" + n +
           ".uif”。";
}

}  // namespace qolt
