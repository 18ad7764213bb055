#include "PackStep.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "check/EntryFacts.h"
#include "log/qoltLogger.h"
#include "packer/ArchiveContents.h"
#include "packer/ArchivePassword.h"
#include "packer/ConfirmArchive.h"
#include "packer/EarlierArchive.h"
#include "packer/PackReasons.h"
#include "packer/PicCompress.h"
#include "platform/CrashDumps.h"
#include "platform/Path.h"
#include "platform/PathStatus.h"

namespace qolt {

namespace {

std::string DirectoryPartOf(const std::string& path) {
    const size_t slash = path.find_last_of(PathDelim);
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

uint64_t FileBytes(const FolderSnapshot& snapshot) {
    uint64_t bytes = 0;
    for (const SnapshotEntry& entry : snapshot.Entries) {
        if (!entry.Identity.IsDirectory) bytes += entry.Identity.Size;
    }
    return bytes;
}

// Never a directory: one at the archive path is not ours.
void RemoveUnlessDirectory(const std::string& path) {
    const auto status = StatusOfPath(path, false);
    if (status && status->Kind != FileKind::Directory) RemoveFile(path);
}

// Bytes done of the photo total, from the running tool's percentage; both 0
// until the tool has printed one, and never going back within a phase.
class PackProgress {
  public:
    PackProgress(const RunControl& control, uint64_t photoBytes)
        : Control(control), Total(photoBytes) {}

    void Start(RunPhase phase) {
        Current = {};
        Current.Phase = phase;
        Control.Report(Current);
    }
    void Percent(RunPhase phase, int percent) {
        if (phase != Current.Phase) Start(phase);
        const uint64_t done = Total / 100 * static_cast<uint64_t>(percent) +
                              Total % 100 * static_cast<uint64_t>(percent) / 100;
        Current.BytesTotal = Total;
        Current.BytesDone = std::max(Current.BytesDone, std::min(done, Total));
        Control.Report(Current);
    }
    void Finish() {
        Current.BytesTotal = Total;
        Current.BytesDone = Total;
        Control.Report(Current);
    }

  private:
    const RunControl& Control;
    const uint64_t Total;
    RunProgress Current;
};

std::optional<FileIdentity> ArchiveIdentity(const std::string& archive) {
    const auto status = StatusOfPath(archive, false);
    if (!status) return std::nullopt;
    return IdentityOf(*status, status->Kind == FileKind::Directory);
}

// After a passed test: why the archive is not exactly what was checked, or
// empty. A tester that reports no checksums is asked for its listing.
std::string ConfirmTested(TQoltCompress& packer, const std::string& archive,
                          const FolderSnapshot& checked, const std::optional<FileIdentity>& written,
                          PackStepResult& result) {
    ArchiveConfirmation confirmation;
    confirmation.Checked = &checked;
    confirmation.Written = written;
    confirmation.Reported = ParseVerifiedList(packer.TestOutput());
    if (!confirmation.Reported) {
        result.Notices.push_back(NoChecksumsNotice());
        RunLog().LogWrite(LogLevelWan, "Tester reports no checksums; names and sizes compared", {});
        if (packer.ListArchive(archive)) confirmation.Reported = ParseListing(packer.LastOutput());
    }
    confirmation.Tested = ArchiveIdentity(archive);
    return ArchiveMismatch(confirmation);
}

}  // namespace

std::string ArchivePathFor(const std::string& folder) {
    return folder.substr(0, folder.size() - 1) + std::string(ArchiveExtension);
}

std::chrono::milliseconds TestTimeoutFor(uint64_t photoBytes) {
    constexpr uint64_t Gigabyte = 1'000'000'000;
    const uint64_t gigabytes = photoBytes / Gigabyte + (photoBytes % Gigabyte != 0 ? 1 : 0);
    return std::chrono::minutes(10) + std::chrono::minutes(gigabytes);
}

PackStepResult RunPackStep(const CheckSession& session, const PackStepRequest& request) {
    PackStepResult result;
    PackOutcome& outcome = result.Outcome;
    if (session.FailCount != 0 || (session.WarnCount <= 0 && session.PassCount <= 0)) return result;
    auto fail = [&](std::string reason) {
        outcome.Result = PackResult::Failed;
        outcome.Reason = std::move(reason);
        return result;
    };

    const std::string dir = WithTrailingSlash(request.Folder);
    // Its archive would be the relative name ".uif", wherever the process runs.
    if (IsFileSystemRoot(dir)) return fail("不能对根目录压包，请选择一个照片文件夹。");
    outcome.ArchivePath = ArchivePathFor(dir);
    const std::string& archive = outcome.ArchivePath;
    if (request.Control.Cancelled()) {
        result.Cancelled = true;
        return fail(CancelledReason(false));
    }

    ArchivePasswordSetting setting = ReadArchivePasswordSetting(request.ProgramDir);
    if (setting.OthersMayAccess) {
        result.Notices.push_back(PasswordFileOpenToOthersNotice(setting.FilePath));
        RunLog().LogWrite(LogLevelWan, "ArchivePassword file %s can be read or written by others",
                          {setting.FilePath});
    }
    // Without a password nothing is packed: an unencrypted archive must never exist.
    if (!setting.Password) {
        RunLogError("ArchivePassword missing: set %s or %s%s",
                    {ArchivePasswordVariable, WithTrailingSlash(request.ProgramDir),
                     ArchivePasswordFileName});
        return fail(
            "未设置压包密码：请管理员设置环境变量 QOLT_ARCHIVE_PASSWORD，"
            "或在程序目录的 archive-password 文件中写入密码。");
    }
    // The setting's copy of the password goes with the run.
    struct Wipe {
        std::string& Text;
        ~Wipe() { WipeBytes(Text.data(), Text.size()); }
    } wipe{*setting.Password};
    const std::string& password = *setting.Password;
    // The tools read the password as one line.
    if (password.find_first_of("\r\n") != std::string::npos) {
        RunLogError("ArchivePassword holds a line break; nothing packed", {});
        return fail(PasswordWithLineBreakReason());
    }
    if (PasswordLength(password) < MinimumPasswordLength) {
        RunLogError("ArchivePassword is shorter than %d characters; nothing packed",
                    {static_cast<int32_t>(MinimumPasswordLength)});
        return fail(PasswordTooShortReason());
    }
    if (!IsWellFormedArchivePassword(password))
        RunLog().LogWrite(LogLevelWan,
                          "ArchivePassword is not 22 lower-case letters and digits; used as given",
                          {});
    const bool onCommandLine = PasswordOnCommandLineWanted(request.ProgramDir);
    // The front ends warn the operator before the run starts, not after the password showed.
    if (onCommandLine) {
        RunLog().LogWrite(LogLevelWan, "ArchivePassword goes on the tools' command lines", {});
    }

    std::optional<FolderSnapshot> taken;
    const FolderSnapshot* checked = request.Checked;
    if (!checked) {
        taken = SnapshotFolder(dir);
        if (!taken) return fail(FolderMissingReason(dir));
        DigestContents(dir, *taken);
        checked = &*taken;
    }
    const uint64_t photoBytes = FileBytes(*checked);

    TQoltCompress packer(password);
    packer.SetPath(request.ProgramDir);
    const PackPlace place{dir, DirectoryPartOf(archive), packer.RarPath(), packer.UnRarPath(),
                          photoBytes};

    EarlierArchive earlier(archive);
    const EarlierArchive::Found found = earlier.MoveAside();
    if (found == EarlierArchive::Found::CannotMove)
        return fail(CannotWriteReason(place.ArchiveDir, earlier.Error()));
    // Puts the earlier archive back over whatever this run left, or removes that too.
    auto undo = [&] {
        if (found != EarlierArchive::Found::Directory) RemoveUnlessDirectory(archive);
        if (!earlier.IsAside()) return;
        if (earlier.Restore())
            result.Notices.push_back(EarlierArchiveKeptNotice(archive));
        else
            result.Notices.push_back(EarlierArchiveAsideNotice(earlier.AsidePath(), archive));
    };
    auto cancelled = [&](bool archiveMade) {
        result.Cancelled = true;
        undo();
        return fail(CancelledReason(archiveMade));
    };

    // What escapes the tools' runs is no tool failure (a bug, memory running out) and
    // goes up to the caller's edge; no new archive is left under the final name, and
    // the earlier one goes back as it was.
    try {
        PackProgress progress(request.Control, photoBytes);
        ToolRunSettings settings;
        settings.PasswordOnCommandLine = onCommandLine;
        settings.Cancel = request.Control.Cancel;
        settings.TestTimeout = TestTimeoutFor(photoBytes);
        settings.Starting = [&](RunPhase phase) { progress.Start(phase); };
        settings.Percent = [&](RunPhase phase, int percent) { progress.Percent(phase, percent); };
        std::optional<FileIdentity> written;
        settings.Archived = [&] { written = ArchiveIdentity(archive); };
        settings.TesterEnvironment = {std::string(VerifiedListVariable) + "=1"};
        packer.Configure(std::move(settings));

        const bool packed = packer.Compress(dir, archive, false);
        const ToolFailure& failure = packer.LastFailure();
        if (request.Control.Cancelled() || failure.End == RunEnd::Cancelled)
            return cancelled(packed || failure.Which == ToolFailure::Tool::Tester);
        // An archive that did not pass never stands under the final name, where it could be handed
        // in. The reason first: it weighs the free space that the failed archive still takes.
        if (!packed) {
            std::string reason = ToolFailureReason(failure, place);
            undo();
            return fail(std::move(reason));
        }

        const std::optional<FolderSnapshot> now = SnapshotFolder(dir);
        if (!now || !SameFolderContents(*checked, *now)) {
            RunLogError("Folder %s changed after its check; archive %s removed", {dir, archive});
            undo();
            return fail(now ? FolderChangedReason() : FolderMissingReason(dir));
        }
        if (request.Control.Cancelled()) return cancelled(true);
        const std::string mismatch = ConfirmTested(packer, archive, *checked, written, result);
        if (request.Control.Cancelled()) return cancelled(true);
        if (!mismatch.empty()) {
            RunLogError("Archive %s does not hold what was checked; removed", {archive});
            undo();
            return fail(mismatch);
        }
        progress.Finish();
        if (!earlier.Discard())
            RunLog().LogWrite(LogLevelWan, "Earlier archive %s could not be deleted",
                              {earlier.AsidePath()});
        outcome.Result = PackResult::Succeeded;
        return result;
    } catch (...) {
        if (found != EarlierArchive::Found::Directory) RemoveUnlessDirectory(archive);
        throw;
    }
}

PackOutcome RunPackStep(const CheckSession& session, const std::string& folder,
                        const std::string& programDir) {
    PackStepRequest request;
    request.Folder = folder;
    request.ProgramDir = programDir;
    return RunPackStep(session, request).Outcome;
}

}  // namespace qolt
