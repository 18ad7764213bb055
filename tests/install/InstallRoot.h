#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"

namespace qolt::test {

// A throwaway root directory for one deployment of the build; removed with everything in it.
class InstallRoot {
  public:
    const std::filesystem::path& Root() const { return Dir.Path(); }
    std::filesystem::path Usr() const { return Root() / "usr"; }
    std::filesystem::path ProgramDir() const { return Usr() / "lib" / "photopack"; }
    std::filesystem::path ToolsDir() const { return ProgramDir() / "bin"; }

  private:
    TempDir Dir;
};

// `cmake --install` of the build tree with <root>/usr as the prefix; false, with the
// tool's output in message, when it fails.
bool CmakeInstall(const InstallRoot& root, std::string& message);

// Every path below dir that is not a directory, relative to it, sorted.
std::vector<std::string> NonDirectoryEntries(const std::filesystem::path& dir);

}  // namespace qolt::test
