#pragma once

#include <filesystem>
#include <string>

namespace qolt::test {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return Root; }
    // The directory's path as UTF-8 text, with a final delimiter ("/"; "\" on Windows).
    std::string Str() const;

  private:
    std::filesystem::path Root;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace qolt::test
