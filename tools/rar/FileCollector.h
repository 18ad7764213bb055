#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ExitCode.h"
#include "RarCommandLine.h"

namespace qolt {

struct SourceEntry {
    std::string DiskPath;
    std::string StoredName;  // UTF-8, "/" between folders
    bool IsDirectory = false;
    uint64_t Size = 0;
    uint32_t Mtime = 0;
};

// Turns the archiver's path arguments into entries. "dir/" means the files
// directly in dir (and below, with -r); links to regular files count as
// those files; FIFOs, sockets, devices and links to folders are skipped
// with a warning; nothing is opened here.
class FileCollector {
  public:
    FileCollector(NameMode names, bool recurse) : Names(names), Recurse(recurse) {}

    // Leaves this file out wherever it turns up (the archive itself).
    void Exclude(uint64_t device, uint64_t inode) { Excluded.insert({device, inode}); }
    // The same for the file at path, when there is one, known as the walk knows files.
    void ExcludeFile(const std::string& path);
    void Add(const std::string& path);

    const std::vector<SourceEntry>& Entries() const { return Found; }
    // One line per problem met; Code() is the worst of them.
    const std::vector<std::string>& Messages() const { return Problems; }
    ExitCode Code() const { return Status; }

  private:
    void Walk(const std::string& dir, const std::string& prefix);
    void AddOne(const std::string& diskPath, const std::string& name, const std::string& prefix);
    std::string StoredName(const std::string& prefix, const std::string& name) const;
    void Problem(ExitCode code, const std::string& text);

    NameMode Names;
    bool Recurse;
    std::set<std::pair<uint64_t, uint64_t>> Excluded;
    std::set<std::pair<uint64_t, uint64_t>> Visited;  // folders, against link loops
    std::vector<SourceEntry> Found;
    std::vector<std::string> Problems;
    ExitCode Status = ExitCode::Ok;
};

}  // namespace qolt
