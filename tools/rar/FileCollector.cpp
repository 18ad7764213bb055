/*
 * Turns path arguments into a flat list of files and folders to store, using stat and lstat for
 * the facts. Add sorts out one argument: a file goes straight to AddOne, a folder to Walk, which
 * lists it and passes each name to AddOne, which calls Walk again for subfolders when recursion is
 * on. The prefix handed down this chain is the stored path so far, kept apart from the path on
 * disk. Exclusions must be registered before Add, since entries already found are not filtered
 * again. Problems are collected along the way and don't stop the remaining paths.
 */
#include "FileCollector.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ArchiveName.h"
#include "platform/DirectoryListing.h"
#include "platform/Files.h"
#include "platform/Path.h"

namespace qolt {
namespace {

// A stored path never starts with "/" and holds no "." or ".." part.
std::string CleanRelative(const std::string& path) {
    // Parts are dropped, not resolved: "/a/./b/../c" becomes "a/b/c", because ".." does not take
    // "b" away. A path made only of such parts, like "../.", gives an empty string.
    std::string out;
    size_t i = 0;
    while (i <= path.size()) {
        const size_t slash = std::min(path.find('/', i), path.size());
        const std::string part = path.substr(i, slash - i);
        if (!part.empty() && part != "." && part != "..") {
            if (!out.empty()) out += '/';
            out += part;
        }
        i = slash + 1;
    }
    return out;
}

}  // namespace

void FileCollector::ExcludeFile(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) Exclude(st.st_dev, st.st_ino);
}

// Keeps the message and folds the code into Status, so one bad path affects the final result
// without ending the run.
void FileCollector::Problem(ExitCode code, const std::string& text) {
    Problems.push_back(text);
    Status = Combine(Status, code);
}

std::string FileCollector::StoredName(const std::string& prefix, const std::string& name) const {
    if (Names == NameMode::NoPath) return ArchiveName(name);
    return ArchiveName(prefix.empty() ? name : prefix + "/" + name);
}

void FileCollector::Add(const std::string& path) {
    const bool contentsOnly = path.size() > 1 && path.back() == '/';
    const std::string lastPart = ExtractFileName(WithoutTrailingSlashes(path));
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        Problem(ExitCode::Warning, "Cannot find " + path + ": " + std::strerror(errno));
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        // "dir/" stores what is inside; "dir" stores the folder as well.
        std::string prefix;
        // For the argument "x/y", FullPath gives the prefix "x/y" and NoBaseFolder gives "y". With
        // "x/y/" NoBaseFolder leaves it empty, so the contents are stored at the top level.
        if (Names == NameMode::FullPath)
            prefix = CleanRelative(path);
        else if (Names == NameMode::NoBaseFolder && !contentsOnly)
            prefix = CleanRelative(lastPart);
        // An argument such as "." or "/" cleans to an empty prefix and gets no entry, since it
        // would have no name to store.
        if (!contentsOnly && Recurse && !prefix.empty()) {
            SourceEntry dir;
            dir.DiskPath = path;
            dir.StoredName =
                Names == NameMode::NoPath ? ArchiveName(lastPart) : ArchiveName(prefix);
            dir.IsDirectory = true;
            dir.Mtime = static_cast<uint32_t>(st.st_mtime);
            if (Names != NameMode::NoPath) Found.push_back(dir);
        }
        // The result of the insert is not looked at, so a folder named as an argument is walked
        // even if seen before. AddOne does look, and skips subfolders already visited, also those
        // from earlier Add calls.
        Visited.insert({st.st_dev, st.st_ino});
        Walk(path, prefix);
        return;
    }
    // For "x/y.txt" the last part is "y.txt", dirPart is "x/" and the FullPath prefix becomes "x".
    std::string dirPart = path.substr(0, path.size() - lastPart.size());
    std::string prefix = Names == NameMode::FullPath ? CleanRelative(dirPart) : "";
    AddOne(path, lastPart, prefix);
}

void FileCollector::AddOne(const std::string& diskPath, const std::string& name,
                           const std::string& prefix) {
    struct stat lst, st;
    if (lstat(diskPath.c_str(), &lst) != 0) {
        Problem(ExitCode::Open, "Cannot open " + diskPath + ": " + std::strerror(errno));
        return;
    }
    // lstat tells whether the name is a link, stat what it leads to. From here on st describes the
    // target, so a linked file is stored with the target's size and time under the link's name.
    const bool isLink = S_ISLNK(lst.st_mode);
    if (isLink && stat(diskPath.c_str(), &st) != 0) {
        Problem(ExitCode::Warning, "Skipped broken link " + diskPath);
        return;
    }
    if (!isLink) st = lst;
    if (Excluded.count({st.st_dev, st.st_ino})) return;
    if (S_ISDIR(st.st_mode)) {
        if (!Recurse) return;
        if (isLink) {
            Problem(ExitCode::Warning, "Skipped link to a folder " + diskPath);
            return;
        }
        if (!Visited.insert({st.st_dev, st.st_ino}).second) return;
        SourceEntry dir;
        dir.DiskPath = diskPath;
        dir.StoredName = StoredName(prefix, name);
        dir.IsDirectory = true;
        dir.Mtime = static_cast<uint32_t>(st.st_mtime);
        // With NoPath a folder gets no entry, but it is still walked for its files.
        if (Names != NameMode::NoPath) Found.push_back(dir);
        Walk(diskPath, prefix.empty() ? name : prefix + "/" + name);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        Problem(ExitCode::Warning, "Skipped special file " + diskPath);
        return;
    }
    SourceEntry file;
    file.DiskPath = diskPath;
    file.StoredName = StoredName(prefix, name);
    file.Size = static_cast<uint64_t>(st.st_size);
    file.Mtime = static_cast<uint32_t>(st.st_mtime);
    Found.push_back(file);
}

void FileCollector::Walk(const std::string& dir, const std::string& prefix) {
    const OwnedFd folder = OpenDirectory(dir);
    std::vector<std::string> names;
    const bool listed = folder.IsOpen() && ForEachEntry(folder.Get(), [&](const char* n, FileKind) {
                            if (!IsDotEntry(n)) names.push_back(n);
                        });
    if (!listed) {
        Problem(ExitCode::Open, "Cannot read folder " + dir + ": " + std::strerror(errno));
        return;
    }
    // Sorting makes the order of entries independent of the order in which the file system lists
    // them. A listing that failed part way has already returned above, so its names are not added.
    std::sort(names.begin(), names.end());
    const std::string base = WithTrailingSlash(dir);
    for (const std::string& n : names) AddOne(base + n, n, prefix);
}

}  // namespace qolt
