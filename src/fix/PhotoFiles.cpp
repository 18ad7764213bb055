#include "PhotoFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Files.h"
#include "platform/RenameNoReplace.h"

namespace qolt {

ReadStatus ReadWholeFile(const std::string& path, uint64_t maxBytes, std::string& bytes) {
    bytes.clear();
    ReadOnlyFile file;
    if (!file.Open(path)) return ReadStatus::Unreadable;
    if (file.Size() > maxBytes) return ReadStatus::TooLarge;
    bytes.resize(static_cast<size_t>(file.Size()));
    size_t done = 0;
    while (done < bytes.size()) {
        const long n = file.Read(bytes.data() + done, bytes.size() - done);
        if (n < 0) return ReadStatus::Unreadable;
        if (n == 0) break;  // shrank since it was opened: take what is there
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    // Grown since it was opened: the size checked above no longer holds.
    char extra;
    if (file.Read(&extra, 1) != 0) return ReadStatus::Unreadable;
    return ReadStatus::Read;
}

int WriteNewFile(const std::string& folder, const std::string& name, const std::string& tempName,
                 std::string_view bytes, const std::string& original) {
    struct stat source {};
    // Unknown: the owner's alone.
    const mode_t mode = stat(original.c_str(), &source) == 0 ? source.st_mode & 0640 : 0600;
    const std::string temp = folder + "/" + tempName;
    // The umask applies on top, as for any file this program makes.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return errno;
    int error = 0;
    while (!bytes.empty() && error == 0) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
        } else {
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0) error = RenameNoReplace(temp, folder + "/" + name);
    if (error != 0) unlink(temp.c_str());
    return error;
}

}  // namespace qolt
