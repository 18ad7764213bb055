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

// A path held as UTF-8 text, as std::filesystem takes it on every platform (a
// narrow string would be read in Windows' ANSI code page).
inline std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline void WriteFile(const std::string& utf8Path, const std::string& bytes) {
    WriteFile(Utf8Path(utf8Path), bytes);
}
inline std::string ReadFile(const std::string& utf8Path) {
    return ReadFile(Utf8Path(utf8Path));
}

}  // namespace qolt::test
