#include "TempArchiveFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "TempFileRegistry.h"
#include "UnnamedFile.h"
#include "platform/Path.h"

namespace qolt {
namespace {

constexpr size_t kBufferSize = size_t{1} << 20;

}  // namespace

TempArchiveFile::~TempArchiveFile() {
    Discard();
}

bool TempArchiveFile::Fail(const std::string& what, int err) {
    if (Error.empty()) Error = what + ": " + std::strerror(err);
    return false;
}

void TempArchiveFile::ForgetTemp() {
    TempFileRegistry::Clear();
    TempName.clear();
    Temp.clear();
}

bool TempArchiveFile::Create(const std::string& target) {
    Discard();
    Error.clear();
    Target = target;
    TargetName = ExtractFileName(target);
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return Fail("Cannot create " + target, EISDIR);
    // Found out now rather than after the whole archive is written.
    if (TargetName.size() > NAME_MAX) return Fail("Cannot create " + target, ENAMETOOLONG);
    const std::string dir = DirectoryOf(target);
    DirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DirFd < 0) return Fail("Cannot create " + target, errno);
    const mode_t mask = umask(0);
    umask(mask);
    const mode_t mode = 0640 & ~mask;
    Fd = UnnamedAllowed ? OpenUnnamed(DirFd, mode) : -1;
    if (Fd < 0) {
        Fd = OpenHidden(DirFd, "rar", mode, TempName);
        if (Fd < 0) {
            const int err = errno;
            Discard();
            return Fail("Cannot create " + target, err);
        }
        Temp = WithTrailingSlash(dir) + TempName;
        TempFileRegistry::Set(Temp);
    }
    // A default ACL on the folder could have granted more than the mode asked for.
    fchmod(Fd, mode);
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

bool TempArchiveFile::Publish() {
    if (!TempName.empty()) {
        if (renameat(DirFd, TempName.c_str(), DirFd, TargetName.c_str()) != 0) return false;
        ForgetTemp();
        return true;
    }
    if (LinkUnnamed(Fd, DirFd, TargetName)) return true;
    if (errno != EEXIST) return false;
    // An archive by that name exists: replace it in one step. The hidden name
    // lives only between the link and the rename.
    if (!LinkUnnamedHidden(Fd, DirFd, "rar", TempName)) return false;
    Temp = WithTrailingSlash(DirectoryOf(Target)) + TempName;
    TempFileRegistry::Set(Temp);
    const bool renamed = renameat(DirFd, TempName.c_str(), DirFd, TargetName.c_str()) == 0;
    if (renamed) ForgetTemp();
    return renamed;
}

bool TempArchiveFile::Commit() {
    if (!Flush()) return false;
    if (fsync(Fd) != 0) return Fail("Write error in " + Target, errno);
    if (!Publish()) return Fail("Cannot create " + Target, errno);
    const bool closed = close(Fd) == 0;
    Fd = -1;
    // Make the new name itself durable.
    fsync(DirFd);
    close(DirFd);
    DirFd = -1;
    if (!closed) return Fail("Write error in " + Target, errno);
    return true;
}

void TempArchiveFile::Discard() {
    if (Fd >= 0) close(Fd);
    Fd = -1;
    if (!TempName.empty()) {
        unlinkat(DirFd, TempName.c_str(), 0);
        ForgetTemp();
    }
    if (DirFd >= 0) close(DirFd);
    DirFd = -1;
    Buffer.clear();
    Flushed = 0;
}

}  // namespace qolt
