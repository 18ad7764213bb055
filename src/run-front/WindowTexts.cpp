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

}  // namespace qolt
