/*
 * Serves an archive's bytes in order from memory or from a regular file, with ReadAt for reads at
 * any offset beside that. FileInput keeps two positions: Consumed is what the caller has received
 * or skipped, FilePos is where the next disk read starts, and the unread part of Buffer lies
 * between them. Sequential requests are checked against the bytes remaining first, so a length
 * past the end fails before anything is copied.
 */
#include "ArchiveInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/Files.h"

namespace qolt {
bool MemoryInput::ReadExact(void* out, size_t size) {
    // Pos never exceeds Size, so the subtraction cannot wrap, as Pos + size could for a huge size.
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

bool MemoryInput::ReadAt(uint64_t offset, void* out, size_t size, std::string&) const {
    // Zero bytes at offset == Size succeed. A range past the end fails without setting the error
    // text.
    if (offset > Size || size > Size - offset) return false;
    if (size > 0) std::memcpy(out, Data + offset, size);
    return true;
}

bool FileInput::Open(const std::string& path, size_t bufferSize) {
    OpenFailure failure;
    std::optional<OpenedFile> opened = OpenReadOnly(path, &failure);
    if (!opened) {
        // A zero Error means that the path was refused for what it is, not by a failed call.
        Error = failure.Error != 0                     ? std::strerror(failure.Error)
                : failure.Found == FileKind::Directory ? "is a directory"
                                                       : "not a regular file";
        return false;
    }
    posix_fadvise(opened->Fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    File = std::move(opened->Fd);
    Size = opened->Status.Size;
    Buffer.resize(bufferSize < 64 ? 64 : bufferSize);
    Error.clear();
    return true;
}

bool FileInput::ReadRaw(uint8_t* out, size_t size) {
    // FilePos moves only after the whole read succeeded.
    if (!ReadAt(FilePos, out, size, Error)) return false;
    FilePos += size;
    return true;
}

bool FileInput::ReadAt(uint64_t offset, void* out, size_t size, std::string& error) const {
    if (!File.IsOpen() || offset > Size || size > Size - offset) return false;
    uint8_t* p = static_cast<uint8_t*>(out);
    while (size > 0) {
        // pread takes its own offset and moves no shared file position, so ReadAt does not disturb
        // the sequential walk. Short reads go round again.
        const ssize_t n = pread(File.Get(), p, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) return false;  // the file shrank under us
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// Overwrites Buffer, so it may be called only when nothing unread is left in it.
bool FileInput::Fill() {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(Buffer.size(), Size - FilePos));
    if (want == 0 || !ReadRaw(Buffer.data(), want)) return false;
    BufStart = 0;
    BufEnd = want;
    return true;
}

bool FileInput::ReadExact(void* out, size_t size) {
    if (!File.IsOpen() || size > Remaining()) return false;
    if (size == 0) return true;
    uint8_t* p = static_cast<uint8_t*>(out);
    const size_t buffered = std::min(size, BufEnd - BufStart);
    std::memcpy(p, Buffer.data() + BufStart, buffered);
    BufStart += buffered;
    p += buffered;
    size -= buffered;
    Consumed += buffered;
    if (size == 0) return true;
    // With a 1 MiB buffer holding 300 KiB, a 3 MiB request takes those 300 KiB and reads the rest
    // straight into out.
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
    if (!File.IsOpen() || size > Remaining()) return false;
    const size_t buffered = static_cast<size_t>(std::min<uint64_t>(size, BufEnd - BufStart));
    BufStart += buffered;
    size -= buffered;
    Consumed += buffered;
    if (size > 0) {
        // No seek is needed: the next read passes FilePos along.
        FilePos += size;
        Consumed += size;
    }
    return true;
}

}  // namespace qolt
