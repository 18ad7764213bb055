#include "TempArchiveFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "TempFileRegistry.h"

namespace qolt {
namespace {

constexpr size_t kBufferSize = size_t{1} << 20;

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return Fail("Cannot create " + target, EISDIR);
    std::string pattern = DirectoryOf(target) + "/." + NameOf(target) + ".XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return Fail("Cannot create " + target, errno);
    Fd = fd;
    Temp = pattern;
    TempFileRegistry::Set(Temp);
    // mkostemp makes 0600; an archive gets the usual mode for new files.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(Fd, 0666 & ~mask);
    if (fstat(Fd, &st) == 0) {
        Dev = st.st_dev;
        Ino = st.st_ino;
    }
    Buffer.reserve(kBufferSize);
    Flushed = 0;
    return true;
}

bool TempArchiveFile::WriteFd(uint64_t offset, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        if (offset + size > SpaceLimit) return Fail("Write error in " + Target, ENOSPC);
        const ssize_t n = pwrite(Fd, p, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail("Write error in " + Target, errno);
        }
        if (n == 0) return Fail("Write error in " + Target, ENOSPC);
        p += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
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
    if (fsync(Fd) != 0) return Fail("Write error in " + Target, errno);
    if (close(Fd) != 0) {
        Fd = -1;
        return Fail("Write error in " + Target, errno);
    }
    Fd = -1;
    if (rename(Temp.c_str(), Target.c_str()) != 0) return Fail("Cannot create " + Target, errno);
    TempFileRegistry::Clear();
    Temp.clear();
    // Make the rename itself durable.
    const int dir = open(DirectoryOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void TempArchiveFile::Discard() {
    if (Fd >= 0) close(Fd);
    Fd = -1;
    if (!Temp.empty()) {
        unlink(Temp.c_str());
        TempFileRegistry::Clear();
        Temp.clear();
    }
    Buffer.clear();
    Flushed = 0;
}

}  // namespace qolt
