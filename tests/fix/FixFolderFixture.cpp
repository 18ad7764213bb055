/*
 * Sets up a folder of photos for the tests, reads folders back as a map from name to bytes, and
 * runs the real check over them.
 */
#include "FixFolderFixture.h"

#include <filesystem>

#include "check/ScanFolder.h"

namespace qolt::test {

// Root is declared before Folder in the class, so the temporary directory exists when the path is
// built.
PhotoFolder::PhotoFolder() : Folder((Root.Path() / "照片").string()) {
    std::filesystem::create_directory(Folder);
}

void PhotoFolder::Add(const std::string& name, const std::string& bytes) {
    WriteFile(Folder + "/" + name, bytes);
}

std::map<std::string, std::string> PhotoFolder::Contents() const {
    return FilesIn(Folder);
}

std::map<std::string, std::string> FilesIn(const std::string& dir) {
    std::map<std::string, std::string> files;
    // Looks at one level only and passes over subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (!entry.is_directory()) files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

CheckSession CheckFolder(const std::string& dir) {
    CheckSession session;
    ResetSession(session);
    const ScanResult scan = ScanFolder(session, dir, ScanOptions{});
    // A folder that cannot be listed would otherwise look like one without failures; -1 matches no
    // real count.
    if (!scan.Listed) session.FailCount = -1;
    return session;
}

}  // namespace qolt::test
