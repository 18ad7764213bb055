/*
 * Judges a file by its "other" mode bits, following links, and words the chmod command that clears
 * them.
 */
#include "FileAccess.h"

#include <sys/stat.h>

namespace qolt {

bool OthersMayAccessFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & (S_IROTH | S_IWOTH)) != 0;
}

std::string CloseToOthersAdvice(const std::string& path) {
    return "执行 chmod o-rwx " + path;
}

}  // namespace qolt
