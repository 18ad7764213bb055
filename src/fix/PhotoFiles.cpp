#include "PhotoFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/RenameNoReplace.h"

namespace qolt {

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
