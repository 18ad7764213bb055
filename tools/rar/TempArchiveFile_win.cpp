// TempArchiveFile.cpp for Windows: the same buffering, with CreateFileW for
// the temporary file, positional WriteFile, FlushFileBuffers and MoveFileExW.
#include <windows.h>

#include <io.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "TempArchiveFile.h"
#include "TempFileRegistry.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

constexpr size_t kBufferSize = size_t{1} << 20;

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

TempArchiveFile::~TempArchiveFile() {
    Discard();
}

bool TempArchiveFile::Fail(const std::string& what, int err) {
    if (Error.empty()) Error = what + ": " + std::strerror(err);
    return false;
}

bool TempArchiveFile::Create(const std::string& target) {
    Discard();
    Error.clear();
    Target = target;
    const DWORD attributes = GetFileAttributesW(WidePath(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail("Cannot create " + target, EISDIR);
    std::string hidden = ".";
    hidden += NameOf(target);
    hidden += '.';
    const std::string stem = Joined(DirectoryOf(target), hidden);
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
        // Shared for deletion only, so that an interrupted run can remove it.
        file = CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return Fail("Cannot create " + target, LastErrno());
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) {
        Dev = info.dwVolumeSerialNumber;
        Ino = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        DeleteFileW(WidePath(path).c_str());
        return Fail("Cannot create " + target, EMFILE);
    }
    Fd = fd;
    Temp = path;
    TempFileRegistry::Set(Temp);
    Buffer.reserve(kBufferSize);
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

bool TempArchiveFile::Flush() {
    if (Fd < 0 || !Error.empty()) return false;
    if (Buffer.empty()) return true;
    if (!WriteFd(Flushed, Buffer.data(), Buffer.size())) return false;
    Flushed += Buffer.size();
    Buffer.clear();
    return true;
}

bool TempArchiveFile::Write(const void* data, size_t size) {
    if (Fd < 0 || !Error.empty()) return false;
    if (Buffer.size() + size <= kBufferSize) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        Buffer.insert(Buffer.end(), p, p + size);
        return true;
    }
    if (!Flush()) return false;
    if (size >= kBufferSize) {
        // Big blocks go straight to the file rather than through the buffer.
        if (!WriteFd(Flushed, data, size)) return false;
        Flushed += size;
        return true;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    Buffer.insert(Buffer.end(), p, p + size);
    return true;
}

bool TempArchiveFile::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (Fd < 0 || !Error.empty()) return false;
    if (offset + size > Position()) return Fail("Write outside " + Target, EINVAL);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The part already on disk, then the part still in the buffer.
    if (offset < Flushed) {
        const size_t onDisk = static_cast<size_t>(std::min<uint64_t>(size, Flushed - offset));
        if (!WriteFd(offset, p, onDisk)) return false;
        p += onDisk;
        offset += onDisk;
        size -= onDisk;
    }
    if (size > 0) std::memcpy(Buffer.data() + (offset - Flushed), p, size);
    return true;
}

bool TempArchiveFile::Commit() {
    if (!Flush()) return false;
    if (!FlushFileBuffers(OsHandle(Fd))) return Fail("Write error in " + Target, LastErrno());
    if (_close(Fd) != 0) {
        Fd = -1;
        return Fail("Write error in " + Target, errno);
    }
    Fd = -1;
    // Write-through: the rename is on disk when the call returns.
    if (!MoveFileExW(WidePath(Temp).c_str(), WidePath(Target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Fail("Cannot create " + Target, LastErrno());
    TempFileRegistry::Clear();
    Temp.clear();
    return true;
}

void TempArchiveFile::Discard() {
    if (Fd >= 0) _close(Fd);
    Fd = -1;
    if (!Temp.empty()) {
        DeleteFileW(WidePath(Temp).c_str());
        TempFileRegistry::Clear();
        Temp.clear();
    }
    Buffer.clear();
    Flushed = 0;
}

}  // namespace qolt
