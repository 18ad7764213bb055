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

ReadOnlyFile::~ReadOnlyFile() = default;

bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    std::optional<OpenedFile> opened = OpenReadOnly(path);
    if (!opened) return false;
    File = std::move(opened->Fd);
    SizeAtOpen = opened->Status.Size;
    return true;
}

void ReadOnlyFile::Close() {
    // Only read: nothing to lose.
    static_cast<void>(File.Close());
    SizeAtOpen = 0;
}

long ReadOnlyFile::Read(void* buffer, size_t size) {
    if (!File.IsOpen()) return -1;
    for (;;) {
        const ssize_t n = read(File.Get(), buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
    }
}

bool ReadOnlyFile::Skip(uint64_t bytes) {
    if (!File.IsOpen()) return false;
    return lseek(File.Get(), static_cast<off_t>(bytes), SEEK_CUR) >= 0;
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

enum class NonBlocking { Clear, Keep };

// O_NONBLOCK keeps a FIFO without a writer from stalling the open; the
// regular-file test then refuses it.
std::optional<OpenedFile> OpenWithoutBlocking(int dirFd, const std::string& name, int moreFlags,
                                              OpenFailure* failure, NonBlocking afterwards) {
    OwnedFd fd(
        openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | moreFlags));
    const auto status = fd.IsOpen() ? StatusOf(fd.Get()) : std::nullopt;
    if (!status || status->Kind != FileKind::Regular) {
        if (failure) *failure = {status ? 0 : errno, status ? status->Kind : FileKind::Unknown};
        return std::nullopt;
    }
    // Of the flags F_SETFL can change, O_NONBLOCK is the only one set at the open.
    if (afterwards == NonBlocking::Clear) fcntl(fd.Get(), F_SETFL, 0);
    return OpenedFile{std::move(fd), *status};
}

}  // namespace

// POSIX opens know no share modes and no placeholders: obstacle stays None.
std::optional<OpenedFile> OpenRegularFileAt(int dirFd, const std::string& name, bool followLinks,
                                            OpenObstacle* obstacle) {
    if (obstacle) *obstacle = OpenObstacle::None;
    if (followLinks) return OpenRegularThroughLinks(dirFd, name);
    // Without links, what is no regular file here is a FIFO, a socket or a
    // device node, which only root can make. The descriptor stays non-blocking,
    // which a regular file's reads ignore: ReadSome clears the flag should one
    // ever answer EAGAIN, which spares a system call on every photo.
    return OpenWithoutBlocking(dirFd, name, O_NOFOLLOW, nullptr, NonBlocking::Keep);
}

std::optional<OpenedFile> OpenReadOnly(const std::string& path, OpenFailure* failure) {
    return OpenWithoutBlocking(AT_FDCWD, path, 0, failure, NonBlocking::Clear);
}

std::optional<OpenedFile> OpenRegularFile(const std::string& path) {
    return OpenRegularFileAt(AT_FDCWD, path, true);
}

long ReadSome(int fd, void* buffer, size_t size) {
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return -1;
    }
}

std::optional<size_t> ReadAtLeast(int fd, uint8_t* buffer, size_t enough, size_t size) {
    size_t done = 0;
    while (done < enough) {
        const long n = ReadSome(fd, buffer + done, size - done);
        if (n == 0) break;
        if (n < 0) return std::nullopt;
        done += static_cast<size_t>(n);
    }
    return done;
}

std::optional<size_t> ReadUpTo(int fd, uint8_t* buffer, size_t size) {
    return ReadAtLeast(fd, buffer, size, size);
}

OwnedFd OpenDirectory(const std::string& path) {
    return OwnedFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

}  // namespace qolt
