/*
 * Looks a listed name up in its folder by its exact bytes, giving either a path or a problem text.
 */
#include "ShownPhotoFile.h"

#include <sys/stat.h>

#include "run-front/WindowTexts.h"

namespace qolt {

ShownPhotoFile FindShownPhotoFile(const std::string& folder, const std::string& name) {
    ShownPhotoFile found;
    struct stat info {};
    // lstat does not follow links, so a symbolic link with no target still counts as found.
    if (lstat((folder + name).c_str(), &info) == 0) {
        found.Path = folder + name;
    } else {
        found.Problem = PhotoGoneText;
    }
    return found;
}

}  // namespace qolt
