#include "FixFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/Path.h"

namespace qolt {

std::string NormalFolder(std::string_view folder) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(folder), ec);
    if (ec) path = std::filesystem::path(folder);
    path = path.lexically_normal();
    return WithoutTrailingSlashes(path.string());
}

MadeFolder MakeFixFolder(const std::string& folder) {
    MadeFolder made;
    if (folder.empty() || folder == "/") {
        made.Error = EINVAL;
        return made;
    }
    struct stat original {};
    if (stat(folder.c_str(), &original) != 0) {
        made.Error = errno;
        return made;
    }
    // A few thousand tries cover any folder an operator keeps; past that something is wrong.
    constexpr int MaxNumber = 9999;
    for (int number = 1; number <= MaxNumber; ++number) {
        std::string path = folder;
        path += FixFolderSuffix;
        if (number > 1) path += std::to_string(number);
        // Private until it has the original's bits, which the umask must not widen or narrow.
        if (mkdir(path.c_str(), 0700) == 0) {
            if (chmod(path.c_str(), original.st_mode & 07777) != 0) {
                made.Error = errno;
                rmdir(path.c_str());
                return made;
            }
            made.Path = std::move(path);
            return made;
        }
        if (errno != EEXIST) {
            made.Error = errno;
            return made;
        }
    }
    made.Error = EEXIST;
    return made;
}

}  // namespace qolt
