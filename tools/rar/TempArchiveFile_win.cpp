// TempArchiveFile's calls to Windows: a hidden temporary file made with
// CreateFileW, positional WriteFile, FlushFileBuffers and MoveFileExW (waiting
// out a scanner that holds the fresh file). Windows
// has no unnamed files; the hidden name is removed by Discard() and by the
// console handler of TempFileRegistry.
#include <windows.h>

#include <io.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "TempArchiveFile.h"
#include "TempFileRegistry.h"
#include "platform/SharingRetry_win.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

size_t LastDelimiter(const std::string& path) {
    return path.find_last_of("\\/:");
}

std::string DirectoryOf(const std::string& path) {
    const size_t at = LastDelimiter(path);
    if (at == std::string::npos) return ".";
    if (path[at] == ':') return path.substr(0, at + 1) + ".";
    // "C:\" and "\" are roots and keep their delimiter.
    if (at == 0 || (at == 2 && path[1] == ':')) return path.substr(0, at + 1);
    return path.substr(0, at);
}

std::string NameOf(const std::string& path) {
    const size_t at = LastDelimiter(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string Joined(const std::string& dir, const std::string& name) {
    const char last = dir.back();
    return last == '\\' || last == '/' ? dir + name : dir + "\\" + name;
}

HANDLE OsHandle(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

int LastErrno() {
    SetErrnoFromLastError();
    return errno;
}

}  // namespace

bool TempArchiveFile::Create(const std::string& target) {
    Discard();
    Error.clear();
    Target = target;
    const DWORD attributes = GetFileAttributesW(WidePath(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail("Cannot create " + target, EISDIR);
    TargetName = NameOf(target);
    const std::string stem = Joined(DirectoryOf(target), ".rar");
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string path;
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        const uint64_t mixed = static_cast<uint64_t>(now.QuadPart) ^
                               (uint64_t{GetCurrentProcessId()} << 20) ^ (uint64_t{attempt} << 40);
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%06llx",
                      static_cast<unsigned long long>(mixed & 0xFFFFFFFFFFULL));
        path = stem + suffix;
        // Shared for deletion only, so that an interrupted run can remove it;
        // hidden and temporary, so that Explorer does not show it during the pack.
        file = CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY,
                           nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return Fail("Cannot create " + target, LastErrno());
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        DeleteFileW(WidePath(path).c_str());
        return Fail("Cannot create " + target, EMFILE);
    }
    Fd = fd;
    Temp = path;
    TempName = NameOf(path);
    TempFileRegistry::Set(Temp);
    Buffer.reserve(BufferSize);
    Flushed = 0;
    return true;
}

bool TempArchiveFile::WriteFd(uint64_t offset, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        if (offset + size > SpaceLimit) return Fail("Write error in " + Target, ENOSPC);
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, size_t{1} << 30));
        DWORD n = 0;
        if (!WriteFile(OsHandle(Fd), p, chunk, &n, &at))
            return Fail("Write error in " + Target, LastErrno());
        if (n == 0) return Fail("Write error in " + Target, ENOSPC);
        p += n;
        offset += n;
        size -= n;
    }
    return true;
}

bool TempArchiveFile::WriteFdAfterBuffer(const void* data, size_t size) {
    return WriteFd(Flushed, Buffer.data(), Buffer.size()) &&
           WriteFd(Flushed + Buffer.size(), data, size);
}

// Windows has no call that only starts the write-back; FlushFileBuffers at
// Commit does it all, so no BackgroundWriteback is made.
void TempArchiveFile::StartWriteback() {}

bool TempArchiveFile::Commit() {
    if (!Flush()) return false;
    // The archive itself is a plain file; zero times leave the times as they are.
    FILE_BASIC_INFO plain{};
    plain.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(OsHandle(Fd), FileBasicInfo, &plain, sizeof plain))
        return Fail("Write error in " + Target, LastErrno());
    if (!FlushFileBuffers(OsHandle(Fd))) return Fail("Write error in " + Target, LastErrno());
    if (_close(Fd) != 0) {
        Fd = -1;
        return Fail("Write error in " + Target, errno);
    }
    Fd = -1;
    if (BeforeRename) BeforeRename(Temp);
    // Write-through: the rename is on disk when the call returns. A scanner
    // opens the file as soon as it is closed, so a sharing violation is waited out.
    const std::wstring temp = WidePath(Temp);
    const std::wstring target = WidePath(Target);
    if (!RetryWhileShared([&] {
            return MoveFileExW(temp.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        })) {
        const DWORD error = GetLastError();
        if ((error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) && Error.empty()) {
            Error = "Cannot create " + Target + ": " + HeldByAnotherProgram;
            return false;
        }
        return Fail("Cannot create " + Target, LastErrno());
    }
    ForgetTemp();
    return true;
}

void TempArchiveFile::Discard() {
    if (Fd >= 0) _close(Fd);
    Fd = -1;
    if (!Temp.empty()) {
        DeleteFileW(WidePath(Temp).c_str());
        ForgetTemp();
    }
    Buffer.clear();
    Flushed = 0;
}

}  // namespace qolt
