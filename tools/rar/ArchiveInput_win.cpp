// ArchiveInput.cpp for Windows: the same buffering over CreateFileW and
// positional ReadFile.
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

constexpr size_t kBufferSize = size_t{1} << 20;

// Has to run before another Win32 call can replace the last error; CloseHandle, for one, comes
// after it.
std::string LastErrorText() {
    SetErrnoFromLastError();
    return std::strerror(errno);
}

}  // namespace

bool MemoryInput::ReadExact(void* out, size_t size) {
    // Compared by subtraction, since Pos + size could wrap; with 10 bytes left a request for 20
    // fails and Pos stays put.
    if (size > Size - Pos) return false;
    // An empty read may come with a null buffer, which memcpy must never see.
    if (size == 0) return true;
    std::memcpy(out, Data + Pos, size);
    Pos += size;
    return true;
}

bool MemoryInput::Skip(uint64_t size) {
    if (size > Size - Pos) return false;
    Pos += static_cast<size_t>(size);
    return true;
}

FileInput::~FileInput() {
    // _close also closes the Win32 handle that _open_osfhandle took over, so CloseHandle must not
    // follow.
    if (Fd >= 0) _close(Fd);
}

bool FileInput::Open(const std::string& path) {
    const std::wstring wide = WidePath(path);
    // Asked first because CreateFileW, opened without backup semantics, refuses a directory with a
    // plain access error, which would hide the real reason. If the attributes cannot be read,
    // CreateFileW below reports why.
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
    // Pipes and consoles also open through CreateFileW, but have no fixed size to check lengths
    // against.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        Error = "not a regular file";
        CloseHandle(file);
        return false;
    }
    // From here on the descriptor owns the handle. If the call fails the handle is still ours to
    // close.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        Error = "too many open files";
        CloseHandle(file);
        return false;
    }
    Fd = fd;
    Size = static_cast<uint64_t>(size.QuadPart);
    Buffer.resize(kBufferSize);
    Error.clear();
    return true;
}

bool FileInput::ReadRaw(uint8_t* out, size_t size) {
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(Fd));
    while (size > 0) {
        // The offset travels with each call in two halves: a FilePos of 4 GiB + 16 gives Offset 16
        // and OffsetHigh 1.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(FilePos);
        at.OffsetHigh = static_cast<DWORD>(FilePos >> 32);
        // ReadFile counts in a DWORD, so larger requests go in pieces of at most 1 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, size_t{1} << 30));
        DWORD n = 0;
        if (!ReadFile(file, out, chunk, &n, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF) return false;  // the file shrank under us
            Error = LastErrorText();
            return false;
        }
        if (n == 0) return false;
        out += n;
        size -= n;
        // Advances with each piece, as the next turn builds its offset from it.
        FilePos += n;
    }
    return true;
}

bool FileInput::Fill() {
    // Near the end of the file only the rest is asked for, because ReadRaw treats a short file as
    // a failure.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(Buffer.size(), Size - FilePos));
    if (want == 0 || !ReadRaw(Buffer.data(), want)) return false;
    BufStart = 0;
    BufEnd = want;
    return true;
}

bool FileInput::ReadExact(void* out, size_t size) {
    if (Fd < 0 || size > Remaining()) return false;
    if (size == 0) return true;
    uint8_t* p = static_cast<uint8_t*>(out);
    const size_t buffered = std::min(size, BufEnd - BufStart);
    std::memcpy(p, Buffer.data() + BufStart, buffered);
    BufStart += buffered;
    p += buffered;
    size -= buffered;
    Consumed += buffered;
    if (size == 0) return true;
    // Once the buffer is used up, a remainder of at least its size goes straight to the caller,
    // saving a copy; a smaller one refills the buffer.
    if (size >= Buffer.size()) {
        if (!ReadRaw(p, size)) return false;
        Consumed += size;
        return true;
    }
    if (!Fill() || BufEnd < size) return false;
    std::memcpy(p, Buffer.data(), size);
    BufStart = size;
    Consumed += size;
    return true;
}

bool FileInput::Skip(uint64_t size) {
    if (Fd < 0 || size > Remaining()) return false;
    const size_t buffered = static_cast<size_t>(std::min<uint64_t>(size, BufEnd - BufStart));
    BufStart += buffered;
    size -= buffered;
    Consumed += buffered;
    // Whatever lies beyond the buffer is passed over by moving FilePos, without reading it.
    if (size > 0) {
        FilePos += size;
        Consumed += size;
    }
    return true;
}

}  // namespace qolt
