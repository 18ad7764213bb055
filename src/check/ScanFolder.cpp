#include "ScanFolder.h"

#include "PhotoChecks.h"
#include "platform/DirectoryListing.h"
#include "platform/Path.h"

namespace qolt {

std::string WithTrailingSlash(std::string_view path) {
    std::string out(path);
    if (out.empty() || out.back() != PathDelim) out += PathDelim;
    return out;
}

bool IsDotEntry(std::string_view name) {
    return name == "." || name == "..";
}

namespace {

// Files the capture software leaves beside the photos.
bool IsSkippedName(const std::string& name) {
    const std::string upper = AsciiUpper(name);
    return upper == "THUMBS.DB" || upper == "考生证件编号.JPG";
}

}  // namespace

ScanResult ScanFolder(CheckSession& session, std::string_view folder, const ScanOptions& options) {
    ScanResult result;
    result.Folder = WithTrailingSlash(folder);
    const auto snapshot = SnapshotFolder(result.Folder);
    if (!snapshot) return result;
    result.Listed = true;
    result.Snapshot = *snapshot;

    RunProgress progress;
    for (const SnapshotEntry& entry : snapshot->Entries) {
        if (!entry.Identity.IsDirectory && !IsSkippedName(entry.Name)) {
            ++progress.FilesTotal;
            progress.BytesTotal += entry.Identity.Size;
        }
    }
    options.Control.Report(progress);
    std::string path;
    for (const SnapshotEntry& entry : snapshot->Entries) {
        if (entry.Identity.IsDirectory || IsSkippedName(entry.Name)) continue;
        if (options.Control.Cancelled()) {
            result.Cancelled = true;
            break;
        }
        path.assign(result.Folder).append(entry.Name);
        ClassifyPhoto(session, path);
        ++progress.FilesDone;
        progress.BytesDone += entry.Identity.Size;
        options.Control.Report(progress);
    }
    return result;
}

std::string ScanFolder(CheckSession& session, std::string_view folder) {
    const std::string dir = WithTrailingSlash(folder);
    DirectoryListing listing(dir);
    DirectoryEntry entry;
    std::string path;
    while (listing.Next(entry)) {
        if (IsDotEntry(entry.Name) || entry.IsDirectory || IsSkippedName(entry.Name)) continue;
        path.assign(dir).append(entry.Name);
        ClassifyPhoto(session, path);
    }
    return dir;
}

}  // namespace qolt
