#pragma once

#include <map>
#include <string>

#include "TempDir.h"
#include "run-model/CheckSession.h"

namespace qolt::test {

// A chosen folder "照片" inside a fresh temporary directory, so that the new
// folder lands beside it in the same directory.
class PhotoFolder {
  public:
    PhotoFolder();
    const std::string& Path() const { return Folder; }
    std::string Parent() const { return Root.Path().string(); }
    void Add(const std::string& name, const std::string& bytes);
    // Every file directly in the folder, by name.
    std::map<std::string, std::string> Contents() const;

  private:
    TempDir Root;
    std::string Folder;
};

// Every file directly in dir, by name.
std::map<std::string, std::string> FilesIn(const std::string& dir);

// The real check over a folder.
CheckSession CheckFolder(const std::string& dir);

}  // namespace qolt::test
