#include "Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qolt {

std::optional<uint64_t> FileSize(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ReadOnlyFile::~ReadOnlyFile() {
    Close();
}

bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    // O_NONBLOCK keeps a FIFO without a writer from stalling the open; the
    // regular-file test below then refuses it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    Fd = fd;
    SizeAtOpen = static_cast<uint64_t>(st.st_size);
    return true;
}

void ReadOnlyFile::Close() {
    if (Fd >= 0) close(Fd);
    Fd = -1;
    SizeAtOpen = 0;
}

long ReadOnlyFile::Read(void* buffer, size_t size) {
    if (Fd < 0) return -1;
    for (;;) {
        const ssize_t n = read(Fd, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
    }
}

bool ReadOnlyFile::Skip(uint64_t bytes) {
    if (Fd < 0) return false;
    return lseek(Fd, static_cast<off_t>(bytes), SEEK_CUR) >= 0;
}

namespace {

// A link may lead anywhere, to a device as well, whose open alone can act.
// What it leads to is looked at through a descriptor that opens nothing, and
// that very file is opened only when it is a regular one.
std::optional<OpenedFile> OpenRegularThroughLinks(int dirFd, const std::string& name) {
    const OwnedFd where(openat(dirFd, name.c_str(), O_PATH | O_CLOEXEC));
    if (!where.IsOpen()) return std::nullopt;
    const auto found = StatusOf(where.Get());
    if (!found || found->Kind != FileKind::Regular) return std::nullopt;
    const std::string self = "/proc/self/fd/" + std::to_string(where.Get());
    OwnedFd fd(open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.IsOpen()) return std::nullopt;
    const auto status = StatusOf(fd.Get());
    if (!status || status->Kind != FileKind::Regular || status->Inode != found->Inode ||
        status->Device != found->Device)
        return std::nullopt;
    return OpenedFile{std::move(fd), *status};
}

}  // namespace

std::optional<OpenedFile> OpenRegularFileAt(int dirFd, const std::string& name, bool followLinks) {
    if (followLinks) return OpenRegularThroughLinks(dirFd, name);
    // Without links, what is no regular file here is a FIFO, a socket or a
    // device node, which only root can make. O_NONBLOCK keeps a FIFO without a
    // writer from stalling the open; the regular-file test below then refuses it.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
    OwnedFd fd(openat(dirFd, name.c_str(), flags));
    if (!fd.IsOpen()) return std::nullopt;
    const auto status = StatusOf(fd.Get());
    if (!status || status->Kind != FileKind::Regular) return std::nullopt;
    // Of the flags F_SETFL can change, O_NONBLOCK is the only one set at the open.
    fcntl(fd.Get(), F_SETFL, 0);
    return OpenedFile{std::move(fd), *status};
}

std::optional<OpenedFile> OpenRegularFile(const std::string& path) {
    return OpenRegularFileAt(AT_FDCWD, path, true);
}

OwnedFd OpenDirectory(const std::string& path) {
    return OwnedFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

}  // namespace qolt
