/*
 * Picks the Chinese wording for two moments: closing a window while a job is going, and failing to
 * open a folder. Both choose by a switch, the first returning whole literals, the second a clause
 * set into a fixed sentence.
 */
#include "WindowTexts.h"

namespace qolt {

const char* CloseQuestion(WindowJob job) {
    // The fixes of a batch's sites, as the batch itself, ask about the run.
    switch (job) {
        case WindowJob::Fix:
            return "正在修正照片。要取消修正并关闭窗口吗？";
        case WindowJob::PutInPlace:
            return "正在用修正后的照片替换原来的文件夹。要取消替换并关闭窗口吗？";
        default:
            return "正在检查并压包。要取消这次运行并关闭窗口吗？";
    }
}

std::string FolderNotOpenedText(std::string_view shownFolder, const FolderNotOpened& failure) {
    // A clause without a full stop, since it stands between the colon and the full stop of the
    // sentence below.
    std::string why;
    switch (failure.Why) {
        case FolderOpenFailure::NoProgram:
            why = "没有找到能打开文件夹的程序（文件管理器）";
            break;
        case FolderOpenFailure::AccessDenied:
            why = "没有权限打开这个文件夹";
            break;
        case FolderOpenFailure::FolderGone:
            why = "这个文件夹已不在（可能已被移动、改名或删除）";
            break;
        case FolderOpenFailure::Unreachable:
            why = "无法连接这个文件夹所在的网络位置";
            break;
        case FolderOpenFailure::Other:
            // The only branch that uses Code; the named causes leave the number out.
            why = "系统错误代码 " + std::to_string(failure.Code);
            break;
    }
    return "无法打开文件夹 " + std::string(shownFolder) + "：" + why +
           "。可以点“复制路径”，把压缩包的路径粘贴到别的程序中。";
}

}  // namespace qolt
