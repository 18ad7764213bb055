#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "OwnedFd.h"
#include "PathStatus.h"
#include "WidePath_win.h"

namespace qolt {

std::optional<FileStatus> StatusOfPath(const std::string& path, bool followLinks) {
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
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
    const OwnedFd owned(fd);
    return StatusOf(owned.Get());
}

bool RemoveFile(const std::string& path) {
    if (DeleteFileW(WidePath(path).c_str())) return true;
    SetErrnoFromLastError();
    return false;
}

bool MoveReplacing(const std::string& from, const std::string& to) {
    if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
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

bool MayExecute(const std::string& path) {
    const auto status = StatusOfPath(path, true);
    return status && status->Kind == FileKind::Regular;
}

int WriteAccessError(const std::string&) {
    return 0;
}

}  // namespace qolt
