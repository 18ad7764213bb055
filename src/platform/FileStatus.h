#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qolt {

// Unknown only comes from a listing whose file system does not say.
enum class FileKind : uint8_t { Unknown, Regular, Directory, SymbolicLink, Other };

// What a stat tells of one file: enough to know it again, and to see that it changed.
struct FileStatus {
    FileKind Kind = FileKind::Unknown;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
    uint64_t AllocatedBytes = 0;  // space on disk; far below Size for a sparse file
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;   // status change: moves on every write, and cannot be set back
    uint64_t LinkCount = 1;  // names the file has; above one, it also lives elsewhere
    // Windows: a cloud placeholder whose data is fetched on access (OneDrive's
    // files that are not on this computer); always false on POSIX.
    bool NotOnThisComputer = false;
};

// Of an open descriptor; none when fstat fails.
[[nodiscard]] std::optional<FileStatus> StatusOf(int fd);

// Of name in the open directory dirFd (lstat-like unless followLinks); none
// when it is missing, unreadable, or a link that leads nowhere.
[[nodiscard]] std::optional<FileStatus> StatusAt(int dirFd, const std::string& name,
                                                 bool followLinks);

}  // namespace qolt
