/*
 * Runs the sites of a batch one after the other on the calling thread and collects their results.
 * Each turn checks for a cancel, announces the site, runs the operation, stores and reports the
 * result, then decides whether to go on. A failure ends the batch only when FailsEverySite finds a
 * cause the remaining sites share.
 */
#include "BatchRun.h"

#include "packer/ArchivePassword.h"
#include "platform/Path.h"
#include "platform/PathStatus.h"

namespace qolt {

namespace {

bool PasswordUnusable(const std::string& programDir) {
    const ArchivePasswordSetting setting = ReadArchivePasswordSetting(programDir);
    // A password with a line break counts as unusable, as does a missing or too short one.
    return !setting.Password || setting.Password->find_first_of("\r\n") != std::string::npos ||
           PasswordLength(*setting.Password) < MinimumPasswordLength;
}

bool ToolUnusable(const std::string& programDir, const char* tool) {
    const std::string path =
        WithTrailingSlash(programDir) + "bin" + PathDelim + tool + ExecutableSuffix;
    return !MayExecute(path);
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

bool FailsEverySite(const CheckAndPackResult& result, const std::string& programDir) {
    // Success, a cancel and a missing folder say nothing about the other sites, so the shared
    // causes are not looked at.
    if (result.Outcome.Result != PackResult::Failed || result.Cancelled || result.FolderMissing)
        return false;
    // Judged from the world as it is now, not from the reason's words, except
    // for a full disk, which only the failed pack could tell.
    if (PasswordUnusable(programDir) || ToolUnusable(programDir, "rar") ||
        ToolUnusable(programDir, "unrar"))
        return true;
    // The archive's folder is tested only when the run got as far as naming an archive.
    const std::string archiveDir = ExtractFileDir(result.Outcome.ArchivePath);
    if (!result.Outcome.ArchivePath.empty() && WriteAccessError(archiveDir) != 0) return true;
    return StartsWith(result.Outcome.Reason, "磁盘空间不足");
}

BatchResult RunBatch(const BatchRequest& request) {
    BatchResult batch;
    batch.SiteCount = request.Sites.size();
    const SiteOperation operation =
        request.Operation ? request.Operation : SiteOperation(CheckAndPack);
    for (size_t i = 0; i < request.Sites.size(); ++i) {
        if (request.Cancel && request.Cancel->IsRequested()) {
            batch.Cancelled = true;
            break;
        }
        const BatchSite& site = request.Sites[i];
        CheckAndPackRequest run;
        run.Folder = site.Folder;
        run.ProgramDir = request.ProgramDir;
        run.CheckWorkers = request.CheckWorkers;
        run.Control.Cancel = request.Cancel;
        // The index is copied into the callback, while the request is held by reference and so
        // must outlive the operation's use of it.
        if (request.Progress)
            run.Control.Progress = [&, i](const RunProgress& progress) {
                request.Progress(
                    BatchProgress{i, request.Sites.size(), request.Sites[i].Name, progress});
            };
        if (request.SiteStarting) request.SiteStarting(i);
        batch.Runs.push_back(SiteRun{site, operation(run)});
        const SiteRun& ended = batch.Runs.back();
        // Called before the tests below, so a cancelled site and one that stops the batch are
        // reported too.
        if (request.SiteEnded) request.SiteEnded(ended);
        if (ended.Result.Cancelled) {
            batch.Cancelled = true;
            break;
        }
        // After the last site there is nothing left to stop: with 3 sites, i = 2 fails the first
        // test and StopReason stays empty.
        if (i + 1 < request.Sites.size() && FailsEverySite(ended.Result, request.ProgramDir)) {
            batch.StopReason = ended.Result.Outcome.Reason;
            break;
        }
    }
    return batch;
}

}  // namespace qolt
