#include "LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qolt {

// One write call, so that a line is never split between two appenders.
void WriteLogOnce(int fd, std::string_view bytes) {
    while (write(fd, bytes.data(), bytes.size()) < 0 && errno == EINTR) {
    }
}

// The log file, never through a link in its last component, never a FIFO or
// device, never another user's file; created 0600, as it names the photos.
// A file of ours that others could read is narrowed to 0600. Returns -1 when
// refused.
int OpenLogFile(const std::string& name, bool truncate) {
    // O_NONBLOCK: a FIFO planted under the name must not hold the open.
    const int fd = open(name.c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        fcntl(fd, F_SETFL, O_APPEND) != 0 || ((st.st_mode & 077) != 0 && fchmod(fd, 0600) != 0) ||
        (truncate && ftruncate(fd, 0) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

void FlushLogFile(int fd) {
    fsync(fd);
}

void CloseLogFile(int fd) {
    close(fd);
}

std::optional<uint64_t> LogFileSize(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

void RemoveLogFile(const std::string& name) {
    unlink(name.c_str());
}

void WriteToDebugger(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace qolt
