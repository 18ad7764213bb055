#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/OwnedFd.h"

namespace qolt {

// A file being extracted: its data goes to an unnamed file (or a short
// hidden name) in its folder, and only Commit() gives it its name. Dropped
// uncommitted, it leaves nothing behind.
class PendingFile {
  public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int Fd() const { return File.Get(); }

    enum class Placed { Yes, NameTaken, CreateFailed, WriteFailed };
    // Sets the modification time (when given) and puts the file in place:
    // over an existing file only when replacing was asked for. NameTaken when
    // the name appeared meanwhile; the failures leave errno set.
    [[nodiscard]] Placed Commit(bool hasMtime, uint32_t mtime);
    void Abandon();

  private:
    friend class ExtractTarget;
    OwnedFd Dir;
    OwnedFd File;
    std::string Name;      // within Dir
    std::string TempName;  // hidden name within Dir; empty while unnamed
    bool Replace = false;
};

// Creates files and folders strictly inside one destination folder: names
// that are absolute or hold "." or ".." parts are refused, and so are names
// deeper than MaxDepth parts or longer than MaxNameBytes; no link met on the
// way is followed (every step is an openat with O_NOFOLLOW).
class ExtractTarget {
  public:
    static constexpr size_t MaxDepth = 32;
    static constexpr size_t MaxNameBytes = 1024;

    ExtractTarget() = default;
    ~ExtractTarget();
    ExtractTarget(const ExtractTarget&) = delete;
    ExtractTarget& operator=(const ExtractTarget&) = delete;

    // Creates the destination (and its parents) when missing. With
    // overwrite, extracted files replace existing ones.
    [[nodiscard]] bool Open(const std::string& destination, bool overwrite = false);
    [[nodiscard]] bool MakeDirectory(const std::string& name);

    enum class Start { Ready, Exists, Failed };
    // Prepares name for writing. Exists (nothing done) when the name is taken
    // and replacing was not asked for; Failed with ErrorText().
    [[nodiscard]] Start BeginFile(const std::string& name, PendingFile& file);

    static bool SafeName(const std::string& name);
    const std::string& ErrorText() const { return Error; }
    // Test seam: behave as on a file system without unnamed files.
    void AvoidUnnamedFiles() { UnnamedAllowed = false; }

  private:
    // The name's parts between "/" (ExtractTargetNames.cpp, shared).
    static std::vector<std::string> Parts(const std::string& name);
    // What this platform adds to the shared checks of one part.
    static bool SafePart(const std::string& part);
    // The parts of a safe name within the limits; false with Error set otherwise.
    [[nodiscard]] bool CheckedParts(const std::string& name, std::vector<std::string>& parts);
    // The folder that will hold the last part of name; not open on failure.
    [[nodiscard]] OwnedFd ParentOf(const std::string& name, std::string& last);

    OwnedFd Root;
    bool Overwrite = false;
    bool UnnamedAllowed = true;
    std::string Error;
};

}  // namespace qolt
