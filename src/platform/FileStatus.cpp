/*
 * Turns the system's stat record into a FileStatus. StatusOf asks by descriptor and StatusAt by
 * name, and both pass the result through FromStat, so their fields can be compared with each
 * other.
 */
#include "FileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace qolt {
namespace {

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    // StatusAt gets a link here only without followLinks; otherwise the mode is that of its
    // target.
    if (S_ISLNK(mode)) return FileKind::SymbolicLink;
    return FileKind::Other;
}

int64_t Nanoseconds(const timespec& t) {
    // Widened before multiplying, so a narrower time_t cannot overflow: 1 s and 500'000'000 ns
    // give 1'500'000'000.
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

FileStatus FromStat(const struct stat& st) {
    FileStatus status;
    status.Kind = KindOf(st.st_mode);
    status.Device = static_cast<uint64_t>(st.st_dev);
    status.Inode = static_cast<uint64_t>(st.st_ino);
    status.Size = static_cast<uint64_t>(st.st_size);
    // st_blocks counts 512-byte units whatever the file system's block size.
    status.AllocatedBytes = static_cast<uint64_t>(st.st_blocks) * 512;
    status.ModifiedNs = Nanoseconds(st.st_mtim);
    status.ChangedNs = Nanoseconds(st.st_ctim);
    status.LinkCount = static_cast<uint64_t>(st.st_nlink);
    return status;
}

}  // namespace

std::optional<FileStatus> StatusOf(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return std::nullopt;
    return FromStat(st);
}

std::optional<FileStatus> StatusAt(int dirFd, const std::string& name, bool followLinks) {
    struct stat st;
    // An absolute name makes fstatat ignore dirFd.
    if (fstatat(dirFd, name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FromStat(st);
}

}  // namespace qolt
