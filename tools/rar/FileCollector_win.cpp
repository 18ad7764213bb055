// FileCollector.cpp for Windows: paths may use "\" or "/" and start with a
// drive ("C:") that is never stored; identity is the volume serial number and
// file index (stat's device and inode numbers are 0 here); links and
// junctions are reparse points.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ArchiveName.h"
#include "FileCollector.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

bool IsDelimiter(char c) {
    return c == '/' || c == '\\';
}

// A stored path never starts with a drive or a delimiter and holds no "." or ".." part.
std::string CleanRelative(const std::string& path) {
    // The drive goes first: "C:\a\..\b" becomes "\a\..\b" and then "a/b". As ".." is dropped and
    // not resolved, "a" stays. The result is joined with "/" whichever delimiter the input used.
    std::string rest = path;
    if (rest.size() >= 2 && rest[1] == ':') rest = rest.substr(2);
    std::string out;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t end = i;
        while (end < rest.size() && !IsDelimiter(rest[end])) ++end;
        const std::string part = rest.substr(i, end - i);
        if (!part.empty() && part != "." && part != "..") {
            if (!out.empty()) out += '/';
            out += part;
        }
        i = end + 1;
    }
    return out;
}

// Trailing delimiters are removed first, so "C:\dir\" gives "dir". A drive root has no last
// component: "C:\" shrinks to "C:" and the search, which also stops at ":", returns an empty
// string.
std::string LastComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && IsDelimiter(p.back())) p.pop_back();
    const size_t at = p.find_last_of("\\/:");
    return at == std::string::npos ? p : p.substr(at + 1);
}

// Times before 1970 become 0 instead of wrapping to a huge value. Parts of a second are cut off:
// 15000000 ticks after the epoch give 1.
uint32_t UnixSeconds(const FILETIME& time) {
    const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    constexpr uint64_t kEpoch = 116444736000000000ULL;  // 1970-01-01 in 100 ns ticks
    return ticks < kEpoch ? 0 : static_cast<uint32_t>((ticks - kEpoch) / 10000000ULL);
}

struct EntryFacts {
    DWORD Attributes = 0;
    uint64_t Size = 0;
    uint32_t Mtime = 0;
    // Volume serial number and file index, the same pair that Excluded and Visited hold.
    std::pair<uint64_t, uint64_t> Identity{0, 0};
};

// What the path names, links followed; false with errno set when it cannot be opened.
bool Inspect(const std::string& path, EntryFacts& found) {
    // Asking only for attributes, and sharing everything, lets files be inspected while other
    // programs have them open. FILE_FLAG_BACKUP_SEMANTICS is needed for folders.
    // FILE_FLAG_OPEN_REPARSE_POINT is left out, so a link leads to its target.
    const HANDLE h = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    const DWORD type = GetFileType(h);
    if (!ok) SetErrnoFromLastError();
    CloseHandle(h);
    if (!ok) return false;
    found.Attributes = type == FILE_TYPE_DISK ? info.dwFileAttributes : 0;
    // The size arrives in two 32-bit halves: high 1 and low 5 make 4294967301 bytes.
    found.Size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    found.Mtime = UnixSeconds(info.ftLastWriteTime);
    found.Identity = {info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    // Anything that isn't on a disk, such as a pipe or console, is marked with the device
    // attribute alone. IsFolder and IsPlainFile then both say no, and AddOne reports it as a
    // special file.
    if (type != FILE_TYPE_DISK) found.Attributes = FILE_ATTRIBUTE_DEVICE;
    return true;
}

bool IsFolder(const EntryFacts& f) {
    return (f.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Other attributes, such as read-only or hidden, don't matter here, so those files are stored too.
bool IsPlainFile(const EntryFacts& f) {
    return !(f.Attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

}  // namespace

// Inspect follows links, as it does in AddOne, so the identity noted here matches even when the
// file is later reached through a link. A file that can't be opened adds nothing.
void FileCollector::ExcludeFile(const std::string& path) {
    EntryFacts facts;
    if (Inspect(path, facts)) Excluded.insert(facts.Identity);
}

void FileCollector::Problem(ExitCode code, const std::string& text) {
    Problems.push_back(text);
    Status = Combine(Status, code);
}

// Joins with "/" and not "\": prefix "a/b" and name "c.txt" become "a/b/c.txt" before ArchiveName
// sees them. NoPath leaves out the prefix.
std::string FileCollector::StoredName(const std::string& prefix, const std::string& name) const {
    if (Names == NameMode::NoPath) return ArchiveName(name);
    return ArchiveName(prefix.empty() ? name : prefix + "/" + name);
}

void FileCollector::Add(const std::string& path) {
    // A lone "\" is the root itself and not a folder name with a delimiter after it, hence the
    // test for more than one character.
    const bool contentsOnly = path.size() > 1 && IsDelimiter(path.back());
    EntryFacts st;
    if (path.empty() || !Inspect(path, st)) {
        Problem(ExitCode::Warning, "Cannot find " + path + ": " + std::strerror(errno));
        return;
    }
    if (IsFolder(st)) {
        // "dir\" stores what is inside; "dir" stores the folder as well.
        std::string prefix;
        // For "C:\x\y", FullPath gives the prefix "x/y" and NoBaseFolder gives "y". For "C:\x\y\"
        // NoBaseFolder leaves it empty, so only what is inside appears in the stored names.
        if (Names == NameMode::FullPath)
            prefix = CleanRelative(path);
        else if (Names == NameMode::NoBaseFolder && !contentsOnly)
            prefix = CleanRelative(LastComponent(path));
        // "." and "C:\" clean to an empty prefix, and a folder entry without a name must not be
        // made. Their contents are still walked.
        if (!contentsOnly && Recurse && !prefix.empty()) {
            SourceEntry dir;
            dir.DiskPath = path;
            dir.StoredName =
                Names == NameMode::NoPath ? ArchiveName(LastComponent(path)) : ArchiveName(prefix);
            dir.IsDirectory = true;
            dir.Mtime = st.Mtime;
            if (Names != NameMode::NoPath) Found.push_back(dir);
        }
        // Noted before the walk begins, so that AddOne won't enter this folder again if it turns
        // up further down.
        Visited.insert(st.Identity);
        Walk(path, prefix);
        return;
    }
    const std::string name = LastComponent(path);
    // For "C:\x\f.txt" this is "C:\x\", which CleanRelative turns into the prefix "x".
    std::string dirPart = path.substr(0, path.size() - name.size());
    std::string prefix = Names == NameMode::FullPath ? CleanRelative(dirPart) : "";
    AddOne(path, name, prefix);
}

void FileCollector::AddOne(const std::string& diskPath, const std::string& name,
                           const std::string& prefix) {
    // These attributes belong to the entry itself, while Inspect below reports on what a link
    // leads to. Both are needed: a reparse point that Inspect can't open is called a broken link,
    // any other failure an open error.
    WIN32_FILE_ATTRIBUTE_DATA own;
    if (!GetFileAttributesExW(WidePath(diskPath).c_str(), GetFileExInfoStandard, &own)) {
        SetErrnoFromLastError();
        Problem(ExitCode::Open, "Cannot open " + diskPath + ": " + std::strerror(errno));
        return;
    }
    const bool isLink = (own.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    EntryFacts st;
    if (!Inspect(diskPath, st)) {
        if (isLink)
            Problem(ExitCode::Warning, "Skipped broken link " + diskPath);
        else
            Problem(ExitCode::Open, "Cannot open " + diskPath + ": " + std::strerror(errno));
        return;
    }
    // Checked by identity and before the type, so an excluded file is left out silently under any
    // of its names.
    if (Excluded.count(st.Identity)) return;
    if (IsFolder(st)) {
        // Without recursion subfolders are passed over before the link test, so links to folders
        // cause no warning then.
        if (!Recurse) return;
        if (isLink) {
            Problem(ExitCode::Warning, "Skipped link to a folder " + diskPath);
            return;
        }
        if (!Visited.insert(st.Identity).second) return;
        SourceEntry dir;
        dir.DiskPath = diskPath;
        dir.StoredName = StoredName(prefix, name);
        dir.IsDirectory = true;
        dir.Mtime = st.Mtime;
        // With NoPath the folder itself is not recorded, but the walk below still collects its
        // files.
        if (Names != NameMode::NoPath) Found.push_back(dir);
        Walk(diskPath, prefix.empty() ? name : prefix + "/" + name);
        return;
    }
    if (!IsPlainFile(st)) {
        Problem(ExitCode::Warning, "Skipped special file " + diskPath);
        return;
    }
    SourceEntry file;
    file.DiskPath = diskPath;
    file.StoredName = StoredName(prefix, name);
    file.Size = st.Size;
    file.Mtime = st.Mtime;
    Found.push_back(file);
}

// The folder path must not be empty, as back() is called on it. Add refuses an empty path, and
// AddOne passes on a path ending in a listed name.
void FileCollector::Walk(const std::string& dir, const std::string& prefix) {
    const std::string base = IsDelimiter(dir.back()) ? dir : dir + "\\";
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(WidePath(base + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return;  // an empty drive root
        SetErrnoFromLastError();
        Problem(ExitCode::Open, "Cannot read folder " + dir + ": " + std::strerror(errno));
        return;
    }
    std::vector<std::string> names;
    // FindFirstFileW has already delivered the first entry, so it has to be used before
    // FindNextFileW is called.
    do {
        const std::string n = FromWide(data.cFileName);
        if (n != "." && n != "..") names.push_back(n);
    } while (FindNextFileW(find, &data));
    // FindNextFileW returns zero both at the end and on an error, and only this code tells them
    // apart. It is read before FindClose can change it.
    const DWORD readError = GetLastError();
    FindClose(find);
    if (readError != ERROR_NO_MORE_FILES) {
        SetLastError(readError);
        SetErrnoFromLastError();
        Problem(ExitCode::Open, "Cannot read folder " + dir + ": " + std::strerror(errno));
        return;
    }
    // Sorting keeps the order independent of the file system. The search handle is closed by now,
    // so deep folder trees don't hold one open for each level.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) AddOne(base + n, n, prefix);
}

}  // namespace qolt
