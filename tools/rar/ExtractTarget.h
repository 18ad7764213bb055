#pragma once

#include <cstdint>
#include <string>

namespace qolt {

// Creates files and folders strictly inside one destination folder: names
// that are absolute or hold "." or ".." parts are refused, and no link met
// on the way is followed (every step is an openat with O_NOFOLLOW).
class ExtractTarget {
  public:
    ExtractTarget() = default;
    ~ExtractTarget();
    ExtractTarget(const ExtractTarget&) = delete;
    ExtractTarget& operator=(const ExtractTarget&) = delete;

    // Creates the destination (and its parents) when missing.
    bool Open(const std::string& destination);
    bool MakeDirectory(const std::string& name);
    // A file descriptor for writing name, or -1 (see ErrorText()).
    int CreateFile(const std::string& name);
    void Remove(const std::string& name);

    static bool SafeName(const std::string& name);
    const std::string& ErrorText() const { return Error; }

  private:
    // Descriptor of the folder that will hold the last part of name.
    int ParentOf(const std::string& name, std::string& last);

    int Root = -1;
    std::string Error;
};

}  // namespace qolt
