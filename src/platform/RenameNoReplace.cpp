/*
 * Renames within Linux's renameat2, whose flags make the refusal to overwrite, or the swap, a
 * single step in the kernel. Where the no-replace flag is not supported, a hard link followed by
 * an unlink takes its place.
 */
#include "RenameNoReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace qolt {
namespace {

int Failed(int error) {
    errno = error;
    return error;
}

}  // namespace

int RenameNoReplaceAt(int dirFd, const std::string& from, const std::string& to) {
    if (renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // Some file systems (and old kernels) lack the flag; link refuses an existing target too.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return Failed(error);
    // Between link and unlink the file has both names; a directory cannot be hard linked, so it
    // fails here.
    if (linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0) return Failed(errno);
    if (unlinkat(dirFd, from.c_str(), 0) != 0) {
        const int unlinkError = errno;
        // Takes the new name back so that the file keeps only its old one; unlinkError was saved
        // first because this call may change errno.
        unlinkat(dirFd, to.c_str(), 0);
        return Failed(unlinkError);
    }
    return 0;
}

int ExchangePaths(const std::string& a, const std::string& b) {
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return 0;
    const int error = errno;
    return Failed(error == EINVAL || error == ENOTSUP ? ENOSYS : error);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
    return RenameNoReplaceAt(AT_FDCWD, from, to);
}

int RenameNoReplace(const std::string& from, const std::string& to, const std::function<bool()>&) {
    return RenameNoReplace(from, to);
}

}  // namespace qolt
