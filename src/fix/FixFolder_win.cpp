/*
 * Names, makes and removes the output folder through the Windows API, converting UTF-8 paths to
 * wide ones for the calls. MakeFixFolder lets CreateDirectoryW decide whether a name is free, so
 * nothing can come between a test and the creation.
 */
#include "FixFolder.h"

#include <windows.h>

#include <cerrno>
#include <filesystem>

#include "Utf8Paths.h"
#include "platform/Path.h"
#include "platform/PrivateSecurity_win.h"
#include "platform/WidePath_win.h"

namespace qolt {

std::string NormalFolder(std::string_view folder) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(FileSystemPath(folder), ec);
    // A folder that cannot be made absolute is still normalised as it was given.
    if (ec) path = FileSystemPath(folder);
    path = path.lexically_normal();
    return WithoutTrailingSlashes(Utf8String(path));
}

MadeFolder MakeFixFolder(const std::string& folder) {
    MadeFolder made;
    if (folder.empty() || IsFileSystemRoot(folder)) {
        made.Error = EINVAL;
        return made;
    }
    // The user's and SYSTEM's alone, whatever the folder above lets others do, and
    // passed on to the copies: the photos are of people.
    PrivateSecurity security(PrivateSecurity::Object::Folder);
    if (!security.IsValid()) {
        made.Error = EACCES;
        return made;
    }
    constexpr int MaxNumber = 9999;
    for (int number = 1; number <= MaxNumber; ++number) {
        std::string path = folder;
        path += FixFolderSuffix;
        if (number > 1) path += std::to_string(number);
        if (CreateDirectoryW(WidePath(path).c_str(), security.Attributes())) {
            made.Path = std::move(path);
            return made;
        }
        // Only a name already in use leads to the next number; any other failure ends the search.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            SetErrnoFromLastError();
            // Error must not be 0 beside an empty Path, so EIO stands in when errno is 0.
            made.Error = errno ? errno : EIO;
            return made;
        }
    }
    made.Error = EEXIST;
    return made;
}

void RemoveEmptyFolder(const std::string& folder) {
    RemoveDirectoryW(WidePath(folder).c_str());
}

}  // namespace qolt
