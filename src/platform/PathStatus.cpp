/*
 * Answers questions about paths and changes names through single POSIX calls, whose errno is left
 * for the caller to read.
 */
#include "PathStatus.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace qolt {

std::optional<FileStatus> StatusOfPath(const std::string& path, bool followLinks) {
    return StatusAt(AT_FDCWD, path, followLinks);
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool MoveReplacing(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

std::optional<uint64_t> FreeBytes(const std::string& dir) {
    struct statvfs fs;
    if (statvfs(dir.c_str(), &fs) != 0) return std::nullopt;
    // f_bavail leaves out blocks reserved for privileged users and counts in units of f_frsize.
    // Widening first keeps the product in 64 bits.
    return uint64_t{fs.f_bavail} * fs.f_frsize;
}

bool MayExecute(const std::string& path) {
    struct stat st;
    // Folders often carry the execute bit too, hence the test for a regular file.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

int WriteAccessError(const std::string& dir) {
    // Creating a name takes both write and search permission; AT_EACCESS checks the effective
    // user, not the real one.
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
    return errno;
}

}  // namespace qolt
