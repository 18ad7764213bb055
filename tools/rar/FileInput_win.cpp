// FileInput's calls to Windows: CreateFileW and positional ReadFile; the
// buffering is in ArchiveInput.cpp.
#include <windows.h>

#include <io.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ArchiveInput.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

std::string LastErrorText() {
    SetErrnoFromLastError();
    return std::strerror(errno);
}

// Positional reads share no file pointer, so threads may read at once.
bool ReadAtOffset(int fd, uint64_t offset, uint8_t* out, size_t size, std::string& error) {
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    while (size > 0) {
        // The offset is passed in two halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        // ReadFile counts in 32 bits, so large requests are cut into pieces of at most 1 GiB. A
        // request for 2.5 GiB takes at least three reads.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, size_t{1} << 30));
        DWORD n = 0;
        if (!ReadFile(file, out, chunk, &n, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF) return false;  // the file shrank under us
            error = LastErrorText();
            return false;
        }
        if (n == 0) return false;
        out += n;
        size -= n;
        offset += n;
    }
    return true;
}

}  // namespace

FileInput::~FileInput() {
    if (Fd >= 0) _close(Fd);
}

bool FileInput::Open(const std::string& path, size_t bufferSize) {
    const std::wstring wide = WidePath(path);
    // Asked first because CreateFileW, without FILE_FLAG_BACKUP_SEMANTICS, would refuse a folder
    // with a less helpful error. When the attributes can't be read, the open below reports why.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Error = "is a directory";
        return false;
    }
    // Readers may share the archive; nobody may change it while it is read.
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Error = LastErrorText();
        return false;
    }
    LARGE_INTEGER size;
    // Pipes and consoles can be opened by name too, but they have no fixed size and can't be read
    // by position.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        Error = "not a regular file";
        CloseHandle(file);
        return false;
    }
    // On success the descriptor owns the handle, and _close in the destructor releases both.
    // CloseHandle is right only while no descriptor exists.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        Error = "too many open files";
        CloseHandle(file);
        return false;
    }
    // Nothing but Error has changed up to here if one of the steps above failed. The buffer gets
    // at least 64 bytes, even when bufferSize is 0.
    Fd = fd;
    Size = static_cast<uint64_t>(size.QuadPart);
    Buffer.resize(bufferSize < 64 ? 64 : bufferSize);
    Error.clear();
    return true;
}

// FilePos moves only after the whole read has succeeded, so after a failure it still marks the
// start of the request, though part of out may have been written.
bool FileInput::ReadRaw(uint8_t* out, size_t size) {
    if (!ReadAtOffset(Fd, FilePos, out, size, Error)) return false;
    FilePos += size;
    return true;
}

bool FileInput::ReadAt(uint64_t offset, void* out, size_t size, std::string& error) const {
    // Comparing with Size - offset avoids the overflow that offset + size could have. A request
    // outside the file returns false without setting error.
    if (Fd < 0 || offset > Size || size > Size - offset) return false;
    return ReadAtOffset(Fd, offset, static_cast<uint8_t*>(out), size, error);
}

}  // namespace qolt
