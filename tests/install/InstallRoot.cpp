/*
 * Installs the build below a throwaway root with cmake --install and lists a directory's files and
 * links in a fixed order, so that tests can compare whole layouts.
 */
#include "InstallRoot.h"

#include <algorithm>

#include "CliRun.h"

namespace qolt::test {

namespace fs = std::filesystem;

bool CmakeInstall(const InstallRoot& root, std::string& message) {
    RunSpec request;
    request.Argv = {QOLT_CMAKE, "--install", QOLT_BUILD_DIR, "--prefix", root.Usr().string()};
    // A DESTDIR from the caller's environment would move the tree elsewhere.
    request.Env = {{"DESTDIR", std::nullopt}};
    const ProgramRun run = RunProgram(request);
    // Filled on success as well, so the return value and not an empty message tells how it went.
    message = run.Out + run.Err;
    return run.Status == 0;
}

std::vector<std::string> NonDirectoryEntries(const fs::path& dir) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // is_directory follows symlinks, so a link to a directory needs the second condition to be
        // listed. The iterator does not descend into such links.
        if (!entry.is_directory() || entry.is_symlink())
            entries.push_back(entry.path().lexically_relative(dir).string());
    }
    // Directory iteration has no defined order.
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace qolt::test
