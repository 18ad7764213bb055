// ExtractTarget.cpp for Windows. Each folder on the way is held open (without
// sharing deletion, so it cannot be renamed or removed meanwhile) and entered
// only when it is a real folder, not a link or junction: the counterpart of
// openat with O_NOFOLLOW. Names are also refused where Windows would read
// them as something else: "\" and ":" in them, device names, parts that
// Windows trims to "." or "..".
#include "ExtractTarget.h"

#include <windows.h>

#include <io.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/WidePath_win.h"

namespace qolt {
namespace {

// Reads the calling thread's last error, so it must run before another Windows call can replace
// that value. It also leaves the translated code in errno.
std::string LastErrorText() {
    SetErrnoFromLastError();
    return std::strerror(errno);
}

// Takes its argument by value because it edits it: the part is cut at the first dot, trailing
// spaces go, and ASCII letters are raised. "nul .txt" becomes "nul ", "nul", then "NUL" and is
// reserved. COM and LPT count only with exactly one digit after them, so "com1.log" is reserved
// and "com10" is not.
bool ReservedDeviceName(std::string part) {
    const size_t dot = part.find('.');
    if (dot != std::string::npos) part.resize(dot);
    while (!part.empty() && part.back() == ' ') part.pop_back();
    for (char& c : part)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (part == "CON" || part == "PRN" || part == "AUX" || part == "NUL" || part == "CONIN$" ||
        part == "CONOUT$")
        return true;
    return part.size() == 4 && (part.compare(0, 3, "COM") == 0 || part.compare(0, 3, "LPT") == 0) &&
           part[3] >= '0' && part[3] <= '9';
}

// The handle is borrowed: the descriptor still owns it, so it must not be passed to CloseHandle.
HANDLE Handle(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A descriptor for a folder; with noLink, a link or junction is refused.
int OpenFolder(const std::wstring& path, bool noLink) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, so the attribute
    // test below can see that it is one.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (noLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE dir =
        CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
    if (dir == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return -1;
    }
    // The attributes come from the open handle, not from the path, so they describe the very
    // object that the descriptor will hold.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(dir, &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (noLink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(dir);
        errno = ENOTDIR;
        return -1;
    }
    // On success the descriptor owns the handle and closing it closes both. Only on failure is the
    // handle still ours to close.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(dir), _O_RDONLY);
    if (fd < 0) CloseHandle(dir);
    return fd;
}

// "Already exists" is also the answer when a plain file has the name, so true does not prove there
// is a folder. ParentOf settles that through OpenFolder, MakeDirectory by reading the attributes.
bool MadeOrThere(const std::wstring& path) {
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

ExtractTarget::~ExtractTarget() = default;

bool ExtractTarget::SafePart(const std::string& part) {
    // Windows drops trailing dots and spaces: "..." or ".. " would climb out.
    if (part.find_last_not_of(". ") == std::string::npos) return false;
    // The loop variable is unsigned so that UTF-8 bytes from 0x80 up don't turn negative and fail
    // the control character test. That test also has to come before strchr, which would find a
    // zero byte as the end of its own list.
    for (const unsigned char c : part)
        if (c < 0x20 || std::strchr("\\:*?\"<>|", c)) return false;
    return !ReservedDeviceName(part);
}

bool ExtractTarget::Open(const std::string& destination, bool overwrite) {
    Overwrite = overwrite;
    const std::string dir = destination.empty() ? "." : destination;
    // Make every missing parent of the destination itself; drive and server
    // parts ("C:", "\\server\share") are never made.
    std::string failedPart;
    std::string failure;
    // For "C:\a\b" this tries "C:" (skipped), "C:\a" and "C:\a\b". A failure doesn't end the loop,
    // because a parent that can't be created may still lead to a folder that opens. The last
    // failure is kept as text and reported only when the destination itself won't open.
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '\\' || dir[i] == '/') {
            const std::string part = dir.substr(0, i);
            if (part.back() == ':' || part.back() == '\\' || part.back() == '/') continue;
            if (!MadeOrThere(WidePath(part))) {
                failedPart = part;
                failure = LastErrorText();
            }
        }
    }
    // The destination may itself be a link, so links are followed here. Below it, ParentOf opens
    // each folder with noLink set.
    Root = OwnedFd(OpenFolder(WidePath(dir), false));
    if (!Root.IsOpen()) {
        Error = failedPart.empty() ? "Cannot open folder " + dir + ": " + std::strerror(errno)
                                   : "Cannot create folder " + failedPart + ": " + failure;
        return false;
    }
    return true;
}

// Returns the open folder that is to hold the last part of name, creating the folders before it.
// For "a/b/c" it makes and enters "a", then "b", and sets last to "c". A closed result means
// failure, with Error set.
OwnedFd ExtractTarget::ParentOf(const std::string& name, std::string& last) {
    std::vector<std::string> parts;
    if (!CheckedParts(name, parts)) return {};
    last = parts.back();
    parts.pop_back();
    // The walk starts from a duplicate so that Root stays open for the next name, even when there
    // are no folders to enter and the duplicate itself is returned.
    OwnedFd dir(_dup(Root.Get()));
    if (!dir.IsOpen()) {
        Error = "Cannot open folder: " + std::string(std::strerror(errno));
        return {};
    }
    for (const std::string& part : parts) {
        const std::wstring path = ChildPath(dir.Get(), part);
        if (path.empty() || !MadeOrThere(path)) {
            Error = "Cannot create folder " + part + ": " + LastErrorText();
            return {};
        }
        // The child is opened while its parent is still held in dir, and only then does dir move
        // on. Letting go of the parent earlier would allow it to be renamed or removed between
        // making the child and entering it.
        OwnedFd next(OpenFolder(path, true));
        if (!next.IsOpen()) {
            Error = "Cannot enter folder " + part + ": " + std::strerror(errno);
            return {};
        }
        dir = std::move(next);
    }
    return dir;
}

bool ExtractTarget::MakeDirectory(const std::string& name) {
    std::string last;
    const OwnedFd dir = ParentOf(name, last);
    if (!dir.IsOpen()) return false;
    const std::wstring path = ChildPath(dir.Get(), last);
    bool ok = !path.empty() && MadeOrThere(path);
    if (!ok) Error = "Cannot create folder " + name + ": " + LastErrorText();
    // MadeOrThere also succeeds on an existing file or link, so the attributes decide whether a
    // real folder has the name.
    const DWORD attributes = ok ? GetFileAttributesW(path.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (ok && (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
               (attributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
        Error = "Not a folder: " + name;
        ok = false;
    }
    return ok;
}

// Prepares file for writing under a temporary name in the target folder; Commit gives it the real
// name. The order is to drop whatever file held before, reach the parent folder, check the final
// name, then create. Exists is returned without touching Error, and the parent folders have been
// made by then.
ExtractTarget::Start ExtractTarget::BeginFile(const std::string& name, PendingFile& file) {
    file.Abandon();
    std::string last;
    OwnedFd dir = ParentOf(name, last);
    if (!dir.IsOpen()) return Start::Failed;
    const std::wstring path = ChildPath(dir.Get(), last);
    const DWORD before = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    if (before != INVALID_FILE_ATTRIBUTES) {
        if (!Overwrite) {
            return Start::Exists;
        }
        if (before & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
            Error = "Cannot create " + name + ": not a regular file";
            return Start::Failed;
        }
    }
    // The folder moves into file before anything is created, because Abandon needs Dir to find and
    // delete the temporary file. It also keeps the folder held until the rename in Commit.
    file.Dir = std::move(dir);
    file.Name = last;
    file.Replace = Overwrite;
    // Windows has no unnamed files: a hidden name holds the data until Commit().
    HANDLE handle = INVALID_HANDLE_VALUE;
    // The low 24 bits of the mix become six hex digits, so a mix ending in 0xABCDEF gives
    // ".unrarabcdef". CREATE_NEW fails on a name that is in use instead of opening that file. Only
    // this failure leads to another try, at most 100 in all; other errors end the loop at once.
    for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        const uint64_t mixed = static_cast<uint64_t>(now.QuadPart) ^
                               (uint64_t{GetCurrentProcessId()} << 20) ^ (uint64_t{attempt} << 40);
        char hidden[32];
        std::snprintf(hidden, sizeof hidden, ".unrar%06llx",
                      static_cast<unsigned long long>(mixed & 0xFFFFFFULL));
        const std::wstring temp = ChildPath(file.Dir.Get(), hidden);
        if (temp.empty()) break;
        handle = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            file.TempName = hidden;
        else if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        // The message is built before Abandon, whose own Windows calls could replace the last
        // error.
        Error = "Cannot create " + name + ": " + LastErrorText();
        file.Abandon();
        return Start::Failed;
    }
    // From here the descriptor owns the handle. _O_BINARY keeps the C runtime from turning "\n"
    // into "\r\n" in the data. If no descriptor can be had, the handle is closed directly and
    // Abandon removes the temporary file by its name.
    file.File = OwnedFd(_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY));
    if (!file.File.IsOpen()) {
        CloseHandle(handle);
        Error = "Cannot create " + name + ": too many open files";
        file.Abandon();
        return Start::Failed;
    }
    return Start::Ready;
}

// A file that was begun but never committed is deleted here, so an early return in a caller leaves
// no temporary file behind.
PendingFile::~PendingFile() {
    Abandon();
}

// The data file is closed first, then deleted by name, and Dir is closed last because the path is
// built from it. An empty TempName means there is nothing to delete, so a second call has no
// further effect.
void PendingFile::Abandon() {
    // Nothing written is kept, so a failing close has nothing to report.
    static_cast<void>(File.Close());
    if (!TempName.empty() && Dir.IsOpen()) {
        const std::wstring temp = ChildPath(Dir.Get(), TempName);
        if (!temp.empty()) DeleteFileW(temp.c_str());
    }
    TempName.clear();
    static_cast<void>(Dir.Close());
}

// Sets the time, closes the file and renames it, in that order. Each way out after the first check
// goes through Abandon, so the object ends up closed. For the two failure results, errno holds the
// reason.
PendingFile::Placed PendingFile::Commit(bool hasMtime, uint32_t mtime) {
    if (!File.IsOpen()) {
        errno = EBADF;
        return Placed::CreateFailed;
    }
    if (hasMtime) {
        // Seconds since 1970 to 100 ns units since 1601.
        const uint64_t ticks = (uint64_t{mtime} + 11644473600ULL) * 10000000ULL;
        FILETIME when;
        // A FILETIME holds the 64-bit count in two halves. An mtime of 0 gives 116444736000000000
        // ticks, which is 0x019DB1DE in the high half and 0xD53E8000 in the low half.
        when.dwLowDateTime = static_cast<DWORD>(ticks);
        when.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        // This needs the open handle and has to follow the last write, which would otherwise set a
        // newer time. Its result is ignored, so a time that can't be set doesn't fail the commit.
        SetFileTime(Handle(File.Get()), nullptr, &when, &when);
    }
    // A failed close is only remembered here. The rename still goes ahead, and the caller is told
    // WriteFailed at the end.
    const bool closed = File.Close();
    const std::wstring from = ChildPath(Dir.Get(), TempName);
    const std::wstring to = ChildPath(Dir.Get(), Name);
    if (from.empty() || to.empty()) {
        Abandon();
        errno = ENOENT;
        return Placed::CreateFailed;
    }
    // Without MOVEFILE_REPLACE_EXISTING the rename fails when the name is taken, which catches a
    // file that appeared after the check in BeginFile.
    if (!MoveFileExW(from.c_str(), to.c_str(), Replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        // Saved before Abandon, whose delete and close may overwrite the last error, and put back
        // below for the translation to errno.
        const DWORD failure = GetLastError();
        Abandon();
        if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS)
            return Placed::NameTaken;
        SetLastError(failure);
        SetErrnoFromLastError();
        return Placed::CreateFailed;
    }
    // The temporary name no longer exists after the rename. Clearing it first makes Abandon close
    // the folder without trying to delete anything.
    TempName.clear();
    Abandon();
    if (!closed) {
        errno = EIO;
        return Placed::WriteFailed;
    }
    return Placed::Yes;
}

}  // namespace qolt
