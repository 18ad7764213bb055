#include "DirectoryListing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace qolt {

DirectoryListing::DirectoryListing(const std::string& dir) : Handle(opendir(dir.c_str())) {}

DirectoryListing::~DirectoryListing() {
    if (Handle) closedir(Handle);
}

bool DirectoryListing::Next(DirectoryEntry& entry) {
    if (!Handle) return false;
    const dirent* raw = readdir(Handle);
    if (!raw) return false;
    entry.Name = raw->d_name;
    // d_type spares a stat per file on most file systems; links and unknown
    // types are resolved the slow way so that a link to a directory counts as one.
    switch (raw->d_type) {
        case DT_DIR:
            entry.IsDirectory = true;
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat st;
            entry.IsDirectory =
                fstatat(dirfd(Handle), raw->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            break;
        }
        default:
            entry.IsDirectory = false;
    }
    return true;
}

namespace {

FileKind ListedKind(unsigned char type) {
    switch (type) {
        case DT_REG:
            return FileKind::Regular;
        case DT_DIR:
            return FileKind::Directory;
        case DT_LNK:
            return FileKind::SymbolicLink;
        case DT_UNKNOWN:
            return FileKind::Unknown;
        default:
            return FileKind::Other;
    }
}

}  // namespace

bool ForEachEntry(int dirFd,
                  const std::function<void(const char* name, FileKind listed)>& onEntry) {
    // The stream takes the descriptor it is given, so it gets a copy of its own.
    const int copy = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    // Closed also when onEntry throws.
    std::unique_ptr<DIR, int (*)(DIR*)> handle(fdopendir(copy), &closedir);
    if (!handle) {
        const int error = errno;
        close(copy);
        errno = error;
        return false;
    }
    rewinddir(handle.get());
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* raw = readdir(handle.get());
        if (!raw) {
            error = errno;
            break;
        }
        onEntry(raw->d_name, ListedKind(raw->d_type));
    }
    handle.reset();
    errno = error;
    return error == 0;
}

}  // namespace qolt
