/*
 * Makes temporary files relative to an open directory, either without a name or under a random
 * hidden one. An unnamed file gets its name later through a link to its descriptor.
 */
#include "UnnamedFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qolt {
namespace {

std::string ProcFdPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

std::string HiddenName(const char* prefix) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Uniqueness, not secrecy, is what matters here.
        static unsigned counter = 0;
        const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + counter++;
        for (size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<unsigned char>(seed >> (4 * i));
    }
    std::string name = std::string(".") + prefix;
    // The table has 62 letters, its closing zero left out by the - 1; a byte of 200 gives index
    // 14, an "o".
    for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    return name;
}

}  // namespace

int OpenUnnamed(int dirFd, mode_t mode) {
    // Without /proc an unnamed file could not be linked in without privileges.
    if (access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

bool LinkUnnamed(int fd, int dirFd, const std::string& name) {
    // The /proc entry is a symbolic link, which must be followed to reach the file itself. linkat
    // never replaces an existing name; it fails with EEXIST.
    return linkat(AT_FDCWD, ProcFdPath(fd).c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool LinkUnnamedHidden(int fd, int dirFd, const char* prefix, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = HiddenName(prefix);
        if (LinkUnnamed(fd, dirFd, name)) return true;
        // Only a taken name is worth another try. Other errors go back at once, with errno intact.
        if (errno != EEXIST) return false;
    }
    return false;
}

int OpenHidden(int dirFd, const char* prefix, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = HiddenName(prefix);
        const int fd =
            openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace qolt
