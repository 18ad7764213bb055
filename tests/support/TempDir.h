#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qolt::test {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return Root; }
    // A name in the directory, given as UTF-8 on every platform (a narrow path
    // would be taken in Windows' ANSI code page).
    std::filesystem::path File(std::string_view utf8Name) const {
        return Root / std::filesystem::path(std::u8string(utf8Name.begin(), utf8Name.end()));
    }
    // The directory's path as UTF-8 text, with a final delimiter ("/"; "\" on Windows).
    std::string Str() const;

  private:
    std::filesystem::path Root;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace qolt::test
