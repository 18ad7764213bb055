#include "PackStep.h"

#include <filesystem>

#include "check/ScanFolder.h"
#include "log/qoltLogger.h"
#include "packer/ArchivePassword.h"
#include "packer/PicCompress.h"
#include "platform/Files.h"
#include "platform/Path.h"

namespace qolt {

namespace {

bool IsFilesystemRoot(const std::string& folder) {
    return folder.find_first_not_of(PathDelim) == std::string::npos;
}

}  // namespace

std::string ArchivePathFor(const std::string& folder) {
    return folder.substr(0, folder.size() - 1) + std::string(ArchiveExtension);
}

PackOutcome RunPackStep(const CheckSession& session, const std::string& folder,
                        const std::string& programDir) {
    PackOutcome outcome;
    if (session.FailCount != 0 || (session.WarnCount <= 0 && session.PassCount <= 0))
        return outcome;

    const std::string dir = WithTrailingSlash(folder);
    if (IsFilesystemRoot(dir)) {
        // Its archive would be the relative name ".uif", wherever the process runs.
        outcome.Result = PackResult::Failed;
        outcome.Reason = "不能对根目录压包，请选择一个照片文件夹。";
        return outcome;
    }
    outcome.ArchivePath = ArchivePathFor(dir);

    // Without a password nothing is packed: an unencrypted archive must never exist.
    const std::optional<std::string> password = ReadArchivePassword(programDir);
    if (!password) {
        RunLogError(
            "ArchivePassword missing: set %s or %s%s",
            {ArchivePasswordVariable, WithTrailingSlash(programDir), ArchivePasswordFileName});
        outcome.Result = PackResult::Failed;
        outcome.Reason =
            "未设置压包密码：请管理员设置环境变量 QOLT_ARCHIVE_PASSWORD，"
            "或在程序目录的 archive-password 文件中写入密码。";
        return outcome;
    }
    if (!IsWellFormedArchivePassword(*password))
        RunLog().LogWrite(LogLevelWan,
                          "ArchivePassword is not 22 lower-case letters and digits; used as given",
                          {});

    TQoltCompress packer(*password);
    packer.SetPath(programDir);
    if (FileExists(outcome.ArchivePath)) {
        std::error_code ignored;
        std::filesystem::remove(outcome.ArchivePath, ignored);
    }
    outcome.Result = packer.Compress(dir, outcome.ArchivePath, false) ? PackResult::Succeeded
                                                                      : PackResult::Failed;
    return outcome;
}

}  // namespace qolt
