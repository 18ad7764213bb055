#pragma once

#include <string>
#include <vector>

namespace qolt::test {

// A fresh folder under the Windows temporary directory, removed with all its
// contents on destruction. Path() is UTF-8 with "\" and no trailing delimiter.
class WinTempDir {
  public:
    explicit WinTempDir(const std::string& nameHint = "qolt");
    ~WinTempDir();
    WinTempDir(const WinTempDir&) = delete;
    WinTempDir& operator=(const WinTempDir&) = delete;

    const std::string& Path() const { return Root; }
    // Path() + "\" + relative.
    std::string operator/(const std::string& relative) const;

  private:
    std::string Root;
};

// Writes bytes to a new file (UTF-8 path); throws on failure.
void WriteWinFile(const std::string& path, const std::string& bytes);
// Creates one folder (UTF-8 path); throws on failure.
void MakeWinDirectory(const std::string& path);
// The names FindFirstFileW gives for the folder, in its order, without "." and "..".
std::vector<std::string> WinListedNames(const std::string& folder);

}  // namespace qolt::test
