#include "PutInPlace.h"

#include <cerrno>

#include "platform/PathStatus.h"
#include "platform/RenameNoReplace.h"

namespace qolt {
namespace {

bool IsDirectory(const std::string& path) {
    const auto status = StatusOfPath(path, false);
    return status && status->Kind == FileKind::Directory;
}

bool Exists(const std::string& path) {
    return StatusOfPath(path, false).has_value();
}

// Chinese words for what a rename of a folder meets; anything else by its number.
std::string ErrorText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "没有权限";
        case EROFS:
            return "只读文件系统";
        case EEXIST:
        case ENOTEMPTY:
            return "这个名称已被占用";
        case EBUSY:
            return "文件夹正被使用";
        case EXDEV:
            return "不在同一个磁盘上";
        case ENOENT:
            return "文件夹不存在";
        default:
            return "错误代码 " + std::to_string(error);
    }
}

PutInPlaceResult Refused(std::string reason) {
    PutInPlaceResult result;
    result.Reason = std::move(reason) + "原来的文件夹和修正后的文件夹都没有改动。";
    return result;
}

}  // namespace

std::string OriginalFolderName(const std::string& folder) {
    return folder + "_原始";
}

PutInPlaceResult PutCorrectedInPlace(const std::string& folder, const std::string& corrected,
                                     FolderRenames renames) {
    if (!renames.Exchange)
        renames.Exchange = [](const std::string& a, const std::string& b) {
            return ExchangePaths(a, b);
        };
    if (!renames.RenameNoReplace)
        renames.RenameNoReplace = [](const std::string& from, const std::string& to) {
            return RenameNoReplace(from, to);
        };
    const auto& exchange = renames.Exchange;
    const auto& rename = renames.RenameNoReplace;
    const std::string kept = OriginalFolderName(folder);
    if (!IsDirectory(folder)) return Refused("原来的文件夹 " + folder + " 已不在。");
    if (!IsDirectory(corrected)) return Refused("修正后的文件夹 " + corrected + " 已不在。");
    if (Exists(kept)) return Refused("无法替换：" + kept + " 已存在。");

    PutInPlaceResult result;
    result.KeptAs = kept;
    const int exchanged = exchange(corrected, folder);
    if (exchanged == 0) {
        // folder holds the corrected photos now; the original sits under the corrected name.
        const int renamed = rename(corrected, kept);
        if (renamed == 0) {
            result.Done = true;
            return result;
        }
        if (exchange(corrected, folder) != 0) {
            // Neither way back: say exactly where each one is.
            result.Reason = "无法把原来的文件夹改名为 " + kept + "（" + ErrorText(renamed) +
                            "）：修正后的照片已在 " + folder + "，原来的照片在 " + corrected + "。";
            return result;
        }
        return Refused("无法把原来的文件夹改名为 " + kept + "（" + ErrorText(renamed) + "）。");
    }
    if (exchanged != ENOSYS) return Refused("无法交换文件夹（" + ErrorText(exchanged) + "）。");

    // No swap here: two renames, folder missing in between.
    const int first = rename(folder, kept);
    if (first != 0)
        return Refused("无法把原来的文件夹改名为 " + kept + "（" + ErrorText(first) + "）。");
    const int second = rename(corrected, folder);
    if (second == 0) {
        result.Done = true;
        return result;
    }
    if (rename(kept, folder) != 0) {
        result.Reason = "无法把修正后的文件夹改名为 " + folder + "（" + ErrorText(second) +
                        "）：原来的照片在 " + kept + "，修正后的照片在 " + corrected + "。";
        return result;
    }
    return Refused("无法把修正后的文件夹改名为 " + folder + "（" + ErrorText(second) + "）。");
}

}  // namespace qolt
