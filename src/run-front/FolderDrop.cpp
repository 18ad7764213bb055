/*
 * Judges a drop from facts gathered beforehand: DroppedItemAt asks the file system, and JudgeDrop
 * works only on the items it is given. A verdict fills the folder, the sites or the refusal, and
 * an empty refusal means accepted.
 */
#include "FolderDrop.h"

#include <algorithm>

#include "platform/Files.h"

namespace qolt {

DroppedItem DroppedItemAt(const std::string& path) {
    const bool directory = DirectoryExists(path);
    return {path, directory || FileExists(path), directory};
}

DropVerdict JudgeDrop(const std::vector<DroppedItem>& items, bool running, DropsTaken taken) {
    DropVerdict verdict;
    const auto isFolder = [](const DroppedItem& item) { return item.Exists && item.IsDirectory; };
    const bool sites = taken == DropsTaken::OneFolderOrSites;
    // The order matters: the empty test protects front() further down, and the sites test precedes
    // the general refusal of several items. Two folders become sites under OneFolderOrSites but
    // are refused under OneFolder.
    if (running)
        verdict.Refusal = "正在检查并压包，请等这次运行结束后再拖入文件夹。";
    else if (items.empty())
        verdict.Refusal = "拖入的内容里没有文件夹。";
    else if (items.size() > 1 && sites && std::all_of(items.begin(), items.end(), isFolder))
        for (const DroppedItem& item : items) verdict.Sites.push_back(item.Path);
    else if (items.size() > 1)
        verdict.Refusal =
            sites ? "一次只能拖入一个文件夹，或几个考点文件夹。" : "一次只能拖入一个文件夹。";
    else if (!items.front().Exists)
        verdict.Refusal = "拖入的文件夹不存在：" + items.front().Path;
    else if (!items.front().IsDirectory)
        verdict.Refusal = "拖入的是文件，不是文件夹：" + items.front().Path;
    else
        verdict.Folder = items.front().Path;
    return verdict;
}

}  // namespace qolt
