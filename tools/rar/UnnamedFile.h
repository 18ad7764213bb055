#pragma once

#include <sys/types.h>

#include <string>

namespace qolt {

// Files that get their final name only once complete. An unnamed file
// (O_TMPFILE) vanishes by itself if the process dies, even by SIGKILL; where
// the file system cannot make one, a short hidden name stands in.

// An unnamed regular file in the folder dirFd, opened for reading and writing
// with mode & ~umask; -1 with errno set when the file system or the kernel
// cannot make one, or an unnamed file could not be given a name later.
[[nodiscard]] int OpenUnnamed(int dirFd, mode_t mode);

// Gives the unnamed file fd the name in dirFd. Never replaces: fails with
// EEXIST when the name is taken.
[[nodiscard]] bool LinkUnnamed(int fd, int dirFd, const std::string& name);

// Gives the unnamed file fd a fresh hidden name (".<prefix>XXXXXX") in dirFd.
[[nodiscard]] bool LinkUnnamedHidden(int fd, int dirFd, const char* prefix, std::string& name);

// A new hidden file ".<prefix>XXXXXX" in dirFd, created exclusively; name
// receives its name. -1 with errno set on failure.
[[nodiscard]] int OpenHidden(int dirFd, const char* prefix, mode_t mode, std::string& name);

}  // namespace qolt
