#include "DirectoryListing.h"

#include <fcntl.h>
#include <sys/stat.h>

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

}  // namespace qolt
