// The run log's file through CreateFileW: appends only, shared with the other
// processes that log to it (LogFileGuard serialises them), never through a
// link or junction in its last component, never a device. Its access is the
// folder's inherited ACL (the log lives in the user's own %LOCALAPPDATA%).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "LogFile.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

HANDLE OsHandle(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

HANDLE OpenPlainFile(const std::wstring& path, DWORD access) {
    const HANDLE file =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

}  // namespace

int OpenLogFile(const std::string& name, bool truncate) {
    const std::wstring path = WidePath(name);
    if (truncate) {
        const HANDLE whole = OpenPlainFile(path, GENERIC_WRITE);
        if (whole == INVALID_HANDLE_VALUE) return -1;
        const bool emptied = SetEndOfFile(whole) != 0;  // a fresh handle stands at 0
        CloseHandle(whole);
        if (!emptied) return -1;
    }
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end, as with O_APPEND.
    const HANDLE file = OpenPlainFile(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE);
    if (file == INVALID_HANDLE_VALUE) return -1;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY);
    if (fd < 0) CloseHandle(file);
    return fd;
}

void WriteLogOnce(int fd, std::string_view bytes) {
    DWORD written = 0;
    WriteFile(OsHandle(fd), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void FlushLogFile(int fd) {
    FlushFileBuffers(OsHandle(fd));
}

void CloseLogFile(int fd) {
    _close(fd);
}

std::optional<uint64_t> LogFileSize(int fd) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(OsHandle(fd), &size) || size.QuadPart < 0) return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
}

void RemoveLogFile(const std::string& name) {
    DeleteFileW(WidePath(name).c_str());
}

void WriteToDebugger(std::string_view line) {
    OutputDebugStringW(ToWide(line).c_str());
}

}  // namespace qolt
