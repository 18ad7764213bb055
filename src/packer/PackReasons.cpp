/*
 * Turns failures and events of a pack run into Chinese sentences for the operator. For a failed
 * tool, ToolFailureReason goes from the most certain cause to the vaguest: a tool that did not
 * start, an error text from the run, then how the tester or archiver ended. The archiver's case
 * also looks at the disk as it is now, so it should be asked soon after the failure.
 */
#include "PackReasons.h"

#include <cerrno>
#include <optional>

#include "packer/ArchivePassword.h"
#include "platform/ErrorNumbers.h"
#include "platform/FileAccess.h"
#include "platform/PathStatus.h"

namespace qolt {

namespace {

// Chinese words for the errors a pack meets; anything else by its number.
std::string ErrorText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "没有写入权限";
        case EROFS:
            return "只读文件系统";
        case ENOSPC:
        case EDQUOT:
            return "磁盘空间不足";
        case ENOENT:
            return "文件夹不存在";
        default:
            return "错误代码 " + std::to_string(error);
    }
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

std::string ToolName(ToolFailure::Tool tool) {
    return tool == ToolFailure::Tool::Tester ? "测试程序" : "压包程序";
}

// Why the tool at path cannot run, or empty when it looks runnable.
std::string UnusableTool(const std::string& name, const std::string& path) {
    if (!StatusOfPath(path, true)) return "找不到" + name + "：" + path;
    if (!MayExecute(path)) return name + "不能运行（不是可执行文件）：" + path;
    return "";
}

int WriteError(const std::string& dir) {
    return WriteAccessError(dir);
}

// Free space that cannot be determined does not count as too little.
bool TooLittleRoom(const std::string& dir, uint64_t needed) {
    const std::optional<uint64_t> free = FreeBytes(dir);
    return free && *free < needed;
}

std::string ArchiverReason(const ToolFailure& failure, const PackPlace& place) {
    // The folder and the write access are tested before the exit code is used, because either one
    // explains the failure in words the operator can act on.
    const auto folder = StatusOfPath(place.Folder, true);
    if (!folder || folder->Kind != FileKind::Directory) return FolderMissingReason(place.Folder);
    if (const int error = WriteError(place.ArchiveDir); error != 0)
        return CannotWriteReason(place.ArchiveDir, error);
    // The output is searched for the English system messages. Where those are absent, the photos'
    // total size is held against the free space: 3 GB of photos with 2 GB free is reported as a
    // full disk.
    if (Contains(failure.Output, "No space left on device") ||
        Contains(failure.Output, "Disk quota exceeded") ||
        TooLittleRoom(place.ArchiveDir, place.PhotoBytes))
        return "磁盘空间不足：" + place.ArchiveDir +
               " 所在的磁盘放不下压包文件，请腾出空间后重新压包。";
    if (failure.End == RunEnd::Signalled)
        return "压包程序意外终止（退出码 " + std::to_string(failure.ExitCode) +
               "），没有生成压包文件。";
    return "压包程序出错（退出码 " + std::to_string(failure.ExitCode) + "），详情见运行日志。";
}

std::string TesterReason(const ToolFailure& failure) {
    if (failure.End == RunEnd::TimedOut)
        return "测试压包文件超时，测试程序已被终止，压包文件未能通过测试。";
    if (failure.End == RunEnd::Signalled)
        return "测试程序意外终止（退出码 " + std::to_string(failure.ExitCode) +
               "），压包文件未能通过测试。";
    return "压包文件测试未通过：测试程序发现压包文件有损坏或无法打开（退出码 " +
           std::to_string(failure.ExitCode) + "），详情见运行日志。";
}

}  // namespace

std::string ToolFailureReason(const ToolFailure& failure, const PackPlace& place) {
    // Refers to a string inside place, without a copy.
    const std::string& tool =
        failure.Which == ToolFailure::Tool::Tester ? place.TesterPath : place.ArchiverPath;
    // With no error text to go by, the tool's path is examined: missing, not executable, or, if
    // neither, simply not startable.
    if (failure.End == RunEnd::NotStarted && failure.Error.empty()) {
        const std::string unusable = UnusableTool(ToolName(failure.Which), tool);
        return unusable.empty() ? "无法启动" + ToolName(failure.Which) + "：" + tool : unusable;
    }
    // An error text outranks the exit code and the checks of the disk, for both tools.
    if (!failure.Error.empty()) return ToolName(failure.Which) + "运行时出错：" + failure.Error;
    if (failure.Which == ToolFailure::Tool::Tester) return TesterReason(failure);
    return ArchiverReason(failure, place);
}

std::string CancelledReason(bool archiveMade) {
    return archiveMade ? "已取消：压包没有完成，新生成的压包文件已删除。"
                       : "已取消：压包没有完成，没有生成新的压包文件。";
}

// Says that the new archive is already deleted, so it fits only once the caller has removed it.
std::string FolderChangedReason() {
    return "照片文件夹在检查之后发生了变化（有文件被添加、删除、替换或改写），"
           "新生成的压包文件已删除，请重新检查并压包。";
}

std::string FolderMissingReason(const std::string& folder) {
    return "文件夹不存在或无法读取：" + folder;
}

// error is an errno value; EROFS, for example, reads as a read-only file system, and one without
// its own words appears as its number.
std::string CannotWriteReason(const std::string& archiveDir, int error) {
    return "无法写入目标文件夹（" + ErrorText(error) + "）：" + archiveDir;
}

std::string PasswordTooShortReason() {
    // The number comes from the constant, so the message follows when the minimum changes.
    return "压包密码太短：至少需要 " + std::to_string(MinimumPasswordLength) +
           " 个字符，请管理员在环境变量 QOLT_ARCHIVE_PASSWORD 或程序目录的 archive-password "
           "文件中设置更长的密码。";
}

std::string PasswordWithLineBreakReason() {
    return "压包密码中含有换行符，无法交给压包程序：请管理员重新设置压包密码。";
}

std::string EarlierArchiveKeptNotice(const std::string& archivePath) {
    return "之前生成的压包文件已保留：" + archivePath;
}

// Asks the operator to rename the copy by hand, so both paths are given in full.
std::string EarlierArchiveAsideNotice(const std::string& asidePath,
                                      const std::string& archivePath) {
    return "之前生成的压包文件未能放回原处，现保存为 " + asidePath + "，请把它改名为 " +
           archivePath;
}

std::string LeftoverPutBackNotice(const std::string& archivePath) {
    return "上次运行未正常结束，之前生成的压包文件已放回原处：" + archivePath;
}

std::string LeftoverReplacedNotice(const std::string& archivePath) {
    return "上次运行未正常结束，其未经测试的压包文件已删除，之前生成的压包文件已放回原处：" +
           archivePath;
}

std::string PasswordFileOpenToOthersNotice(const std::string& file) {
    // The advice is joined on in mid-sentence, so its text has to read on from the words before
    // it.
    return "警告：压包密码文件可以被其他用户读取或修改，请管理员" + CloseToOthersAdvice(file);
}

}  // namespace qolt
