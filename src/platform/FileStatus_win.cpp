// FileStatus from an open handle: the volume serial number and file index
// stand for device and inode (stat gives 0 for both on Windows), the change
// time for POSIX's ctime.
#include <windows.h>

#include <io.h>

#include "FileStatus.h"
#include "WidePath_win.h"

namespace qolt {
namespace {

// 100 ns ticks since 1601 to nanoseconds since 1970.
int64_t UnixNanoseconds(LARGE_INTEGER ticks) {
    // The ticks between the two epochs: kEpoch + 10'000'000 is one second after 1970 began and
    // gives 1'000'000'000 ns.
    constexpr int64_t kEpoch = 116444736000000000LL;
    // Subtract before multiplying: a present-day tick count times 100 would overflow int64_t.
    return (ticks.QuadPart - kEpoch) * 100;
}

// Needs three queries, as none of them has every field: info gives identity, size and links, basic
// the change time, standard the allocation. If one fails there is no status at all, never a
// half-filled one. The handle stays open for the caller.
std::optional<FileStatus> StatusOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandle(handle, &info) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
        return std::nullopt;
    FileStatus status;
    // The order matters: a junction has both the reparse and the directory attribute, and must be
    // found to be a link first.
    if (GetFileType(handle) != FILE_TYPE_DISK)
        status.Kind = FileKind::Other;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        status.Kind = FileKind::SymbolicLink;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        status.Kind = FileKind::Directory;
    else
        status.Kind = FileKind::Regular;
    status.Device = info.dwVolumeSerialNumber;
    // Widened before the shift, since shifting a 32-bit DWORD by 32 is undefined. High 1 and low 5
    // give 4294967301.
    status.Inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    status.Size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    status.AllocatedBytes = static_cast<uint64_t>(standard.AllocationSize.QuadPart);
    status.ModifiedNs = UnixNanoseconds(basic.LastWriteTime);
    status.ChangedNs = UnixNanoseconds(basic.ChangeTime);
    status.LinkCount = info.nNumberOfLinks;
    return status;
}

}  // namespace

std::optional<FileStatus> StatusOf(int fd) {
    // The handle still belongs to fd, so it must not be closed here.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    return StatusOfHandle(handle);
}

std::optional<FileStatus> StatusAt(int dirFd, const std::string& name, bool followLinks) {
    const std::wstring path = ChildPath(dirFd, name);
    if (path.empty()) return std::nullopt;
    // Attributes only: opening this way reads nothing and locks nothing out.
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // Backup semantics are what let CreateFileW open a directory; FILE_FLAG_OPEN_REPARSE_POINT
    // makes it open a link itself instead of its target.
    const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const auto status = StatusOfHandle(handle);
    CloseHandle(handle);
    return status;
}

}  // namespace qolt
