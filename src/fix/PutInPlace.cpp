/*
 * Puts the folder of corrected photos under the original folder's name and keeps the original
 * beside it under a third name. PutCorrectedInPlace first tries to swap the two folders in one
 * step and then renames the original; where no swap exists it uses two renames. When a later step
 * fails it tries to move things back, and the result records which step stopped it, the errno and,
 * if the way back failed too, where each folder lies. PutInPlaceReason turns that record into
 * Chinese text.
 */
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

// Any kind of entry counts, a plain file as well as a folder, since either would block the rename
// to the kept name.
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

}  // namespace

std::string OriginalFolderName(const std::string& folder) {
    return folder + "_原始";
}

PutInPlaceResult PutCorrectedInPlace(const std::string& folder, const std::string& corrected,
                                     FolderRenames renames, PutInPlaceWatch watch) {
    const auto cancelled = [&] { return watch.Cancel && watch.Cancel->IsRequested(); };
    if (!renames.Exchange)
        renames.Exchange = [](const std::string& a, const std::string& b) {
            return ExchangePaths(a, b);
        };
    // The way back waits as long as it must, cancelled or not.
    const std::function<int(const std::string&, const std::string&)> renameBack =
        renames.RenameNoReplace ? renames.RenameNoReplace
                                : [](const std::string& from, const std::string& to) {
                                      return RenameNoReplace(from, to);
                                  };
    // Filled in only after renameBack was chosen. The other way round, renameBack would pick up
    // this version, whose wait a cancel can end, and the original could be left under its kept
    // name.
    if (!renames.RenameNoReplace)
        renames.RenameNoReplace = [&](const std::string& from, const std::string& to) {
            return RenameNoReplace(from, to, [&] {
                if (watch.Waiting) watch.Waiting(from);
                return !cancelled();
            });
        };
    const auto& exchange = renames.Exchange;
    const auto& rename = renames.RenameNoReplace;

    PutInPlaceResult result;
    result.Folder = folder;
    result.Corrected = corrected;
    result.KeptAs = OriginalFolderName(folder);
    const std::string& kept = result.KeptAs;
    const auto stop = [&](PutInPlaceStop where, int error = 0) {
        result.Stop = where;
        result.Error = error;
        return result;
    };
    const auto stranded = [&](PutInPlaceStop where, int error, const std::string& originalAt,
                              const std::string& correctedAt) {
        result.Undone = false;
        result.OriginalAt = originalAt;
        result.CorrectedAt = correctedAt;
        return stop(where, error);
    };
    // These checks come before anything is moved, so each of these stops leaves both folders as
    // they were.
    if (cancelled()) return stop(PutInPlaceStop::Cancelled);
    if (!IsDirectory(folder)) return stop(PutInPlaceStop::FolderGone);
    if (!IsDirectory(corrected)) return stop(PutInPlaceStop::CorrectedGone);
    if (Exists(kept)) return stop(PutInPlaceStop::NameTaken);

    const int exchanged = exchange(corrected, folder);
    if (exchanged == 0) {
        // folder holds the corrected photos now; the original sits under the corrected name.
        const int renamed = rename(corrected, kept);
        if (renamed == 0) {
            result.Done = true;
            return result;
        }
        // A second swap undoes the first. If it fails, the original stays under the corrected name
        // and the corrected photos under folder, which is the order of the two paths passed on.
        if (exchange(corrected, folder) != 0)
            return stranded(PutInPlaceStop::KeepOriginal, renamed, corrected, folder);
        return stop(PutInPlaceStop::KeepOriginal, renamed);
    }
    // ENOSYS alone leads on to the two renames; any other failure of the swap ends the run here.
    if (exchanged != ENOSYS) return stop(PutInPlaceStop::Exchange, exchanged);

    // No swap here: two renames, folder missing in between.
    const int first = rename(folder, kept);
    // A cancel can end the wait inside the default rename, so a failure with a cancel requested is
    // reported as the cancel.
    if (first != 0)
        return stop(cancelled() ? PutInPlaceStop::Cancelled : PutInPlaceStop::KeepOriginal, first);
    const int second = rename(corrected, folder);
    if (second == 0) {
        result.Done = true;
        return result;
    }
    // Read before the way back, which may wait long: a cancel that arrives during it must not turn
    // a genuine failure into Cancelled.
    const bool stopped = cancelled();
    if (renameBack(kept, folder) != 0)
        return stranded(PutInPlaceStop::PlaceCorrected, second, kept, corrected);
    return stop(stopped ? PutInPlaceStop::Cancelled : PutInPlaceStop::PlaceCorrected, second);
}

std::string PutInPlaceReason(const PutInPlaceResult& result, const ShowName& showName) {
    const std::string folder = showName(result.Folder);
    const std::string kept = showName(result.KeptAs);
    const std::string corrected = showName(result.Corrected);
    const std::string error = ErrorText(result.Error);
    // Used only for the three stops that come from a failed swap or rename; the checks made
    // beforehand leave Error at 0.
    const std::string because = "（" + error + "）";
    std::string failed;
    switch (result.Stop) {
        case PutInPlaceStop::None:
            return {};
        case PutInPlaceStop::FolderGone:
            failed = "原来的文件夹 " + folder + " 已不在";
            break;
        case PutInPlaceStop::CorrectedGone:
            failed = "修正后的文件夹 " + corrected + " 已不在";
            break;
        case PutInPlaceStop::NameTaken:
            failed = "无法替换：" + kept + " 已存在";
            break;
        case PutInPlaceStop::Exchange:
            failed = "无法交换文件夹" + because;
            break;
        case PutInPlaceStop::KeepOriginal:
            failed = "无法把原来的文件夹改名为 " + kept + because;
            break;
        case PutInPlaceStop::PlaceCorrected:
            failed = "无法把修正后的文件夹改名为 " + folder + because;
            break;
        case PutInPlaceStop::Cancelled:
            failed = "已取消替换";
            break;
    }
    if (result.Undone) return failed + "。原来的文件夹和修正后的文件夹都没有改动。";
    // Neither way back: say exactly where each one is.
    const std::string originalAt = showName(result.OriginalAt);
    const std::string correctedAt = showName(result.CorrectedAt);
    // Stranded after a swap, the corrected photos already carry the folder's name; stranded
    // between the two renames, they are still where they started and the original sits under its
    // kept name.
    if (result.Stop == PutInPlaceStop::KeepOriginal)
        return failed + "：修正后的照片已在 " + correctedAt + "，原来的照片在 " + originalAt + "。";
    return failed + "：原来的照片在 " + originalAt + "，修正后的照片在 " + correctedAt + "。";
}

}  // namespace qolt
