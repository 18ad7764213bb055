/*
 * Offers the path services through Win32 calls, turning each path wide first and a failed call's
 * last error into errno. StatusOfPath opens a short-lived handle and reads the status from it;
 * MayExecute builds on that and then looks into the file's first bytes. Deleting and moving go
 * through RetryWhileShared.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "OwnedFd.h"
#include "PathStatus.h"
#include "SharingRetry_win.h"
#include "WidePath_win.h"

namespace qolt {

std::optional<FileStatus> StatusOfPath(const std::string& path, bool followLinks) {
    // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW cannot open a folder. The reparse flag opens
    // a link itself rather than its target.
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // Asking for attributes only, and sharing everything, lets this open succeed beside programs
    // that are using the file.
    const HANDLE handle = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return std::nullopt;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
        return std::nullopt;
    }
    // The descriptor now owns the Windows handle, so closing it closes both; a separate
    // CloseHandle is right only when _open_osfhandle failed.
    const OwnedFd owned(fd);
    return StatusOf(owned.Get());
}

bool RemoveFile(const std::string& path) {
    const std::wstring wide = WidePath(path);
    if (RetryWhileShared([&] { return DeleteFileW(wide.c_str()); })) return true;
    SetErrnoFromLastError();
    return false;
}

bool MoveReplacing(const std::string& from, const std::string& to) {
    const std::wstring source = WidePath(from);
    const std::wstring target = WidePath(to);
    if (RetryWhileShared([&] {
            // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into
            // a copy, which would not be one step. Write-through returns only once the move is on
            // disk.
            return MoveFileExW(source.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        }))
        return true;
    SetErrnoFromLastError();
    return false;
}

std::optional<uint64_t> FreeBytes(const std::string& dir) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(WidePath(dir).c_str(), &available, nullptr, nullptr)) {
        SetErrnoFromLastError();
        return std::nullopt;
    }
    return available.QuadPart;
}

namespace {

// Reads at an absolute offset, whatever the file position. A read cut short by the file's end
// counts as failure, so callers never look at bytes that were not filled.
bool ReadAt(HANDLE file, uint32_t offset, void* into, DWORD size) {
    OVERLAPPED at{};
    at.Offset = offset;
    DWORD got = 0;
    return ReadFile(file, into, size, &got, &at) && got == size;
}

// CreateProcessW starts only a PE image: an "MZ" header whose e_lfanew leads to "PE\0\0".
bool HoldsAProgramImage(const std::string& path) {
    const HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    unsigned char dos[64];
    unsigned char pe[4];
    bool image = ReadAt(file, 0, dos, sizeof dos) && dos[0] == 'M' && dos[1] == 'Z';
    if (image) {
        // The offset is stored lowest byte first: 80 00 00 00 in hex gives 128. Each byte is
        // widened before its shift, so the top one cannot run into an int's sign bit.
        const uint32_t peOffset = uint32_t{dos[60]} | uint32_t{dos[61]} << 8 |
                                  uint32_t{dos[62]} << 16 | uint32_t{dos[63]} << 24;
        image = ReadAt(file, peOffset, pe, sizeof pe) && pe[0] == 'P' && pe[1] == 'E' &&
                pe[2] == 0 && pe[3] == 0;
    }
    CloseHandle(file);
    return image;
}

}  // namespace

bool MayExecute(const std::string& path) {
    const auto status = StatusOfPath(path, true);
    // The order matters: the contents are opened only after the status, with links followed, has
    // shown a regular file.
    return status && status->Kind == FileKind::Regular && HoldsAProgramImage(path);
}

int WriteAccessError(const std::string&) {
    return 0;
}

}  // namespace qolt
