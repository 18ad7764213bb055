#include <windows.h>

#include <io.h>

#include <fcntl.h>

#include <cerrno>

#include "FileOpenError_win.h"
#include "Files.h"
#include "WidePath_win.h"

namespace qolt {
namespace {

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    if (path.empty()) return false;
    if (GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return true;
    SetErrnoFromLastError();
    return false;
}

HANDLE OsHandle(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

std::optional<uint64_t> FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(path, data)) return std::nullopt;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool FileExists(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return Attributes(path, data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return Attributes(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

ReadOnlyFile::~ReadOnlyFile() {
    Close();
}

bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        SetErrnoFromLastError();
        return false;
    }
    // Others may read the file while it is open, but not change, rename or delete it.
    const HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return false;
    }
    // Devices (CON, NUL, COM1 ...) and pipes open too; only disk files are files here.
    LARGE_INTEGER size;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        errno = EINVAL;
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return false;
    }
    File = OwnedFd(fd);
    SizeAtOpen = static_cast<uint64_t>(size.QuadPart);
    return true;
}

void ReadOnlyFile::Close() {
    static_cast<void>(File.Close());  // closes the Windows handle with it
    SizeAtOpen = 0;
}

long ReadOnlyFile::Read(void* buffer, size_t size) {
    if (!File.IsOpen()) return -1;
    // ReadFile takes a DWORD count, and the result must fit a long (32 bits here).
    constexpr size_t kMaxRead = size_t{1} << 30;
    DWORD read = 0;
    if (!ReadFile(OsHandle(File.Get()), buffer,
                  static_cast<DWORD>(size < kMaxRead ? size : kMaxRead), &read, nullptr)) {
        SetErrnoFromLastError();
        return -1;
    }
    return static_cast<long>(read);
}

bool ReadOnlyFile::Skip(uint64_t bytes) {
    if (!File.IsOpen()) return false;
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(bytes);
    return SetFilePointerEx(OsHandle(File.Get()), distance, nullptr, FILE_CURRENT) != 0;
}

namespace {

// Shared with readers only, as the check's open must be: nobody changes,
// renames or deletes the photo while it is read. A program that holds it open
// for writing (an editor saving, a sync client) makes the open fail with
// HeldByAnotherProgram: a half-saved photo is never judged, and the operator
// learns why at once rather than from the pack's later comparison of CRC-32s.
std::optional<OpenedFile> OpenRegularPath(const std::wstring& path, bool followLinks,
                                          OpenObstacle* obstacle) {
    if (obstacle) *obstacle = OpenObstacle::None;
    if (path.empty()) return std::nullopt;
    const DWORD flags =
        FILE_FLAG_SEQUENTIAL_SCAN | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (obstacle) *obstacle = OpenObstacleOf(error);
        SetErrnoFromLastError();
        return std::nullopt;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return std::nullopt;
    }
    OwnedFd owned(fd);
    // Devices and pipes report Other, folders and links their own kinds.
    const auto status = StatusOf(owned.Get());
    if (!status || status->Kind != FileKind::Regular) return std::nullopt;
    return OpenedFile{std::move(owned), *status};
}

}  // namespace

std::optional<OpenedFile> OpenRegularFileAt(int dirFd, const std::string& name, bool followLinks,
                                            OpenObstacle* obstacle) {
    return OpenRegularPath(ChildPath(dirFd, name), followLinks, obstacle);
}

std::optional<OpenedFile> OpenRegularFile(const std::string& path) {
    return OpenRegularPath(WidePath(path), true, nullptr);
}

OwnedFd OpenDirectory(const std::string& path) {
    // No FILE_SHARE_DELETE: the folder cannot be renamed or removed while it is held.
    const HANDLE dir =
        CreateFileW(WidePath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return OwnedFd();
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(dir, &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(dir);
        errno = ENOTDIR;
        return OwnedFd();
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(dir), _O_RDONLY);
    if (fd < 0) CloseHandle(dir);
    return OwnedFd(fd);
}

long ReadSome(int fd, void* buffer, size_t size) {
    // ReadFile takes a DWORD count, and the result must fit a long (32 bits here).
    constexpr size_t kMaxRead = size_t{1} << 30;
    DWORD got = 0;
    if (!ReadFile(OsHandle(fd), buffer, static_cast<DWORD>(size < kMaxRead ? size : kMaxRead), &got,
                  nullptr)) {
        SetErrnoFromLastError();
        return -1;
    }
    return static_cast<long>(got);
}

std::optional<size_t> ReadAtLeast(int fd, uint8_t* buffer, size_t enough, size_t size) {
    size_t done = 0;
    while (done < enough) {
        const long got = ReadSome(fd, buffer + done, size - done);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

std::optional<size_t> ReadUpTo(int fd, uint8_t* buffer, size_t size) {
    return ReadAtLeast(fd, buffer, size, size);
}

}  // namespace qolt
