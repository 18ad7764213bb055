/*
 * Judges a drop by a chain of tests in which the first match decides and fills one field of the
 * verdict. The order matters: a run under way refuses whatever was dropped, and the empty list is
 * ruled out before front() is used.
 */
#include "FolderDrop.h"

#include <algorithm>

namespace qolt {

DropVerdict JudgeDrop(const std::vector<DroppedItem>& items, bool running,
                      const std::function<std::string(std::string_view)>& showName) {
    DropVerdict verdict;
    // Among several items, one file or missing path refuses the whole drop.
    const auto isFolder = [](const DroppedItem& item) { return item.Exists && item.IsDirectory; };
    if (running)
        verdict.Refusal = "正在检查并压包，请等这次运行结束后再拖入文件夹。";
    else if (items.empty())
        verdict.Refusal = "拖入的内容里没有文件夹。";
    else if (items.size() > 1 && !std::all_of(items.begin(), items.end(), isFolder))
        verdict.Refusal = "一次只能拖入一个文件夹，或几个考点文件夹。";
    else if (items.size() > 1)
        for (const DroppedItem& item : items) verdict.Folders.push_back(item.Path);
    else if (!items.front().Exists)
        verdict.Refusal = "拖入的文件夹不存在：" + showName(items.front().Path);
    else if (!items.front().IsDirectory)
        verdict.Refusal = "拖入的是文件，不是文件夹：" + showName(items.front().Path);
    else
        verdict.Folder = items.front().Path;
    return verdict;
}

}  // namespace qolt
