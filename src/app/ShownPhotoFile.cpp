#include "ShownPhotoFile.h"

#include <sys/stat.h>

namespace qolt {

ShownPhotoFile FindShownPhotoFile(const std::string& folder, const std::string& name) {
    ShownPhotoFile found;
    struct stat info {};
    if (lstat((folder + name).c_str(), &info) == 0) {
        found.Path = folder + name;
    } else {
        found.Problem = "文件已不在文件夹中";
    }
    return found;
}

}  // namespace qolt
