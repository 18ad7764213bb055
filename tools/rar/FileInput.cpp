// FileInput's calls to the operating system; the buffering is in ArchiveInput.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ArchiveInput.h"

namespace qolt {

FileInput::~FileInput() {
    if (Fd >= 0) close(Fd);
}

bool FileInput::Open(const std::string& path, size_t bufferSize) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
    // keeps a terminal from becoming the controlling one. The type is then checked on the
    // descriptor itself.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        Error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        Error = std::strerror(errno);
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The members are set only after each check has passed, so a failed Open changes nothing but
    // Error.
    Fd = fd;
    Size = static_cast<uint64_t>(st.st_size);
    Buffer.resize(bufferSize < 64 ? 64 : bufferSize);
    Error.clear();
    return true;
}

// Reads exactly size bytes or fails, as pread may return fewer than asked. FilePos moves with each
// piece, so after a failure it stands behind the bytes already read.
bool FileInput::ReadRaw(uint8_t* out, size_t size) {
    while (size > 0) {
        const ssize_t n = pread(Fd, out, size, static_cast<off_t>(FilePos));
        if (n < 0) {
            if (errno == EINTR) continue;
            Error = std::strerror(errno);
            return false;
        }
        if (n == 0) return false;  // the file shrank under us
        out += n;
        size -= static_cast<size_t>(n);
        FilePos += static_cast<uint64_t>(n);
    }
    return true;
}

bool FileInput::ReadAt(uint64_t offset, void* out, size_t size, std::string& error) const {
    // The order matters: once offset <= Size is known, Size - offset can't wrap, whereas offset +
    // size could. With Size 100 and offset 90, 10 bytes pass and 11 are refused, leaving error as
    // it was.
    if (Fd < 0 || offset > Size || size > Size - offset) return false;
    uint8_t* p = static_cast<uint8_t*>(out);
    while (size > 0) {
        const ssize_t n = pread(Fd, p, size, static_cast<off_t>(offset));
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

}  // namespace qolt
