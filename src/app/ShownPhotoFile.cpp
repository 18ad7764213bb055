#include "ShownPhotoFile.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/Text.h"
#include "run-front/WindowTexts.h"

namespace qolt {
namespace {

constexpr char ReplacementCharacter[] = "\xEF\xBF\xBD";

std::string AsShown(const std::string& name) {
    return Utf16ToUtf8(Utf8ToUtf16(name));
}

}  // namespace

ShownPhotoFile FindShownPhotoFile(const std::string& folder, const std::string& shownName) {
    ShownPhotoFile found;
    if (shownName.find(ReplacementCharacter) == std::string::npos) {
        struct stat info {};
        if (lstat((folder + shownName).c_str(), &info) == 0) {
            found.Path = folder + shownName;
        } else {
            found.Problem = PhotoGoneText;
        }
        return found;
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        found.Problem = "文件夹不存在或无法读取";
        return found;
    }
    int matches = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || AsShown(name) != shownName) continue;
        if (++matches == 1) found.Path = folder + name;
    }
    closedir(dir);
    if (matches == 0) found.Problem = PhotoGoneText;
    if (matches > 1) {
        found.Path.clear();
        found.Problem = "有几个文件的名称显示相同，无法确定是哪一个";
    }
    return found;
}

}  // namespace qolt
