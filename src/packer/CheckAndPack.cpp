/*
 * Runs one whole check-and-pack: first an earlier archive left aside is settled, then the folder
 * is scanned into the session, then the pack step works from that session and the scan's snapshot.
 * A folder that cannot be listed, or a cancel, returns before the pack step. Problems end up in
 * the outcome's reason, and things that did not stop the run in the notices.
 */
#include "CheckAndPack.h"

#include <cerrno>

#include "check/ScanFolder.h"
#include "packer/EarlierArchive.h"
#include "packer/PackReasons.h"
#include "packer/PackStep.h"
#include "platform/Path.h"
#include "platform/PathStatus.h"

namespace qolt {

namespace {

// The folder as the operator chose it; a final "/" would make stat refuse a file
// as "not a directory" before telling what it is.
std::string UnlistableFolderReason(const std::string& folder) {
    const std::string path = WithoutTrailingSlashes(folder);
    const auto status = StatusOfPath(path, true);
    // errno still holds what StatusOfPath left, so it has to be read before any other call can
    // change it.
    if (!status)
        return errno == ENOENT || errno == ENOTDIR ? "文件夹不存在：" + folder
                                                   : FolderMissingReason(folder);
    if (status->Kind != FileKind::Directory) return "所选路径不是文件夹：" + folder;
    // Reached when the path is a directory after all, yet the scan could not list it.
    return "无法读取文件夹：" + folder;
}

// What a killed earlier run left aside is put right before anything else happens.
void SettleLeftover(const std::string& folder, std::vector<std::string>& notices) {
    const std::string dir = WithTrailingSlash(folder);
    if (IsFileSystemRoot(dir)) return;
    const std::string archive = ArchivePathFor(dir);
    const EarlierArchive::Settlement settled = EarlierArchive::SettleLeftover(archive);
    switch (settled.What) {
        case EarlierArchive::Leftover::None:
            return;
        case EarlierArchive::Leftover::PutBack:
            notices.push_back(LeftoverPutBackNotice(archive));
            return;
        case EarlierArchive::Leftover::Replaced:
            notices.push_back(LeftoverReplacedNotice(archive));
            return;
        // The copy is still aside, so the notice gives both paths for renaming it by hand; the run
        // goes on.
        case EarlierArchive::Leftover::CannotSettle:
            notices.push_back(
                EarlierArchiveAsideNotice(EarlierArchive::AsidePathFor(archive), archive));
            return;
    }
}

}  // namespace

CheckAndPackResult CheckAndPack(const CheckAndPackRequest& request) {
    CheckAndPackResult result;
    // Done ahead of the scan, so the earlier archive is put back even when the scan then fails or
    // is cancelled.
    SettleLeftover(request.Folder, result.Notices);
    ResetSession(result.Session);
    ScanOptions options;
    options.Control = request.Control;
    options.Workers = request.CheckWorkers;
    const ScanResult scan = ScanFolder(result.Session, request.Folder, options);
    result.Folder = scan.Folder;
    if (!scan.Listed) {
        result.FolderMissing = true;
        result.Outcome.Reason = UnlistableFolderReason(request.Folder);
        return result;
    }
    // Control is asked again because a cancel may arrive after the scan has ended without noticing
    // it.
    if (scan.Cancelled || request.Control.Cancelled()) {
        result.Cancelled = true;
        result.Outcome.Result = PackResult::Failed;
        result.Outcome.Reason = "已取消：检查未完成，程序未对所选照片文件夹进行压包。";
        return result;
    }

    PackStepRequest pack;
    pack.Folder = scan.Folder;
    pack.ProgramDir = request.ProgramDir;
    // Only a pointer is passed: scan must outlive RunPackStep, as it does by living to the end of
    // this function.
    pack.Checked = &scan.Snapshot;
    pack.Control = request.Control;
    PackStepResult packed = RunPackStep(result.Session, pack);
    result.Outcome = std::move(packed.Outcome);
    result.Cancelled = packed.Cancelled;
    // Appended rather than assigned, so a notice from SettleLeftover stays, and stays first.
    result.Notices.insert(result.Notices.end(), packed.Notices.begin(), packed.Notices.end());
    return result;
}

}  // namespace qolt
