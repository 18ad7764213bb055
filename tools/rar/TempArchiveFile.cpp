#include "TempArchiveFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "TempFileRegistry.h"
#include "UnnamedFile.h"
#include "platform/Path.h"

namespace qolt {
namespace {

// The disk is given the archive in steps of this much while the rest is still
// being made, so that the final fsync finds little left to write.
constexpr uint64_t kWritebackStep = uint64_t{8} << 20;

}  // namespace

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
    Buffer.reserve(BufferSize);
    Flushed = 0;
    WritebackFrom = 0;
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

bool TempArchiveFile::WriteFdAfterBuffer(const void* data, size_t size) {
    iovec pieces[2] = {{Buffer.data(), Buffer.size()}, {const_cast<void*>(data), size}};
    iovec* next = pieces;
    int count = 2;
    uint64_t offset = Flushed;
    if (offset + Buffer.size() + size > SpaceLimit) return Fail("Write error in " + Target, ENOSPC);
    while (count > 0) {
        if (next->iov_len == 0) {
            ++next;
            --count;
            continue;
        }
        const ssize_t n = pwritev(Fd, next, count, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail("Write error in " + Target, errno);
        }
        if (n == 0) return Fail("Write error in " + Target, ENOSPC);
        offset += static_cast<uint64_t>(n);
        for (size_t done = static_cast<size_t>(n); done > 0;) {
            const size_t step = std::min(done, next->iov_len);
            next->iov_base = static_cast<uint8_t*>(next->iov_base) + step;
            next->iov_len -= step;
            done -= step;
            if (next->iov_len == 0) {
                ++next;
                --count;
            }
        }
    }
    return true;
}

void TempArchiveFile::StartWriteback() {
    if (Flushed - WritebackFrom < kWritebackStep) return;
    WritebackFrom = Flushed;
    if (!Writeback) {
        try {
            Writeback = std::make_unique<BackgroundWriteback>(Fd);
        } catch (const std::system_error&) {
            return;  // no thread to be had: fsync alone writes it all, later
        }
    }
    Writeback->WrittenUpTo(Flushed);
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
    Writeback.reset();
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
    Writeback.reset();  // it writes through Fd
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
    WritebackFrom = 0;
}

}  // namespace qolt
