#pragma once

#include <string>
#include <string_view>

#include "RunWork.h"

namespace qolt {

// The texts both windows show, written once.

// The title of 浏览's folder dialog.
inline constexpr const char* BrowseTitle = "请指定文件夹";
// The question when the window is closed during a run.
const char* CloseQuestion(WindowJob job);

// The save dialog of 保存报告…, and what the suggested name adds to the photo
// folder's own name, beside it.
inline constexpr const char* SaveReportTitle = "保存报告";
inline constexpr const char* ReportNameSuffix = "_检查报告.txt";
// Why a report may not be saved in the photo folder.
inline constexpr const char* ReportInPhotoFolderRefusal =
    "报告不能保存在照片文件夹中：下次检查会把它当作不合格的照片。请选择别的文件夹。";

// The bar over the report's foot after a pack: the archive's name, then the
// path copied by 复制路径.
inline constexpr const char* ArchiveNameLead = "压缩包：";
inline constexpr const char* CopiedPathLead = "已复制：";
// Why 打开所在文件夹 could not open the folder, as the system told it.
enum class FolderOpenFailure {
    NoProgram,     // no file manager, or none the folder is associated with
    AccessDenied,  // the folder may not be opened by this user
    FolderGone,    // moved, renamed or deleted since the pack
    Unreachable,   // on a network location that cannot be reached
    Other,         // anything else, by the system's number
};
struct FolderNotOpened {
    FolderOpenFailure Why = FolderOpenFailure::Other;
    unsigned long Code = 0;  // the system's error number, named for Other
};
// 打开所在文件夹 could not open the folder, named as it may be shown: why, and
// that 复制路径 gives the archive's path to use elsewhere.
[[nodiscard]] std::string FolderNotOpenedText(std::string_view shownFolder,
                                              const FolderNotOpened& failure);

// The photo of a report entry is no longer where the report found it.
inline constexpr const char* PhotoGoneText = "文件已不在文件夹中";

}  // namespace qolt
