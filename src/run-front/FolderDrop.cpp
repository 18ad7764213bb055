#include "FolderDrop.h"

namespace qolt {

DropVerdict JudgeDrop(const std::vector<DroppedItem>& items, bool running) {
    DropVerdict verdict;
    if (running)
        verdict.Refusal = "正在检查并压包，请等这次运行结束后再拖入文件夹。";
    else if (items.empty())
        verdict.Refusal = "拖入的内容里没有文件夹。";
    else if (items.size() > 1)
        verdict.Refusal = "一次只能拖入一个文件夹。";
    else if (!items.front().Exists)
        verdict.Refusal = "拖入的文件夹不存在：" + items.front().Path;
    else if (!items.front().IsDirectory)
        verdict.Refusal = "拖入的是文件，不是文件夹：" + items.front().Path;
    else
        verdict.Folder = items.front().Path;
    return verdict;
}

}  // namespace qolt
