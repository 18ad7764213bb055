#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FileStatus.h"
#include "OwnedFd.h"

namespace qolt {

// Size in bytes by a stat of the path itself (following links); none when it cannot be read.
[[nodiscard]] std::optional<uint64_t> FileSize(const std::string& path);

bool FileExists(const std::string& path);       // a non-directory entry
bool DirectoryExists(const std::string& path);  // following links

// A file opened for reading only.
class ReadOnlyFile {
  public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // As OpenReadOnly opens.
    [[nodiscard]] bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return File.IsOpen(); }
    uint64_t Size() const { return SizeAtOpen; }

    // Reads up to size bytes; returns the count, 0 at the end, -1 on error.
    [[nodiscard]] long Read(void* buffer, size_t size);

    // Moves the read position forward without reading; false on error.
    [[nodiscard]] bool Skip(uint64_t bytes);

  private:
    OwnedFd File;
    uint64_t SizeAtOpen = 0;
};

// A regular file open for reading, with its status at the moment it was opened.
struct OpenedFile {
    OwnedFd Fd;
    FileStatus Status;
};

// Why a read-only open gave nothing: the errno of the failed open or fstat, or
// 0 with the kind of file found when it is no regular file.
struct OpenFailure {
    int Error = 0;
    FileKind Found = FileKind::Unknown;
};

// Opens path (following links) for reading when it is a regular file, never
// blocking on a FIFO nor taking a terminal: what path names is opened first
// and then refused when it is no regular file. For paths given by the user;
// names found in a listing go through OpenRegularFileAt. None on failure, with
// the reason in failure when one is given.
[[nodiscard]] std::optional<OpenedFile> OpenReadOnly(const std::string& path,
                                                     OpenFailure* failure = nullptr);

// Why a photo could not be opened or read, when it is something the operator
// can put right: another program holds it open without sharing it, or it is a
// cloud placeholder whose data is not on this computer.
enum class OpenObstacle : uint8_t { None, HeldByAnotherProgram, NotOnThisComputer };

// Opens name in the open directory dirFd for reading when it is a regular
// file, never blocking on a FIFO nor taking a terminal. With followLinks
// false a name that is a symbolic link is refused, so a link put there after
// a listing is never followed; with followLinks true what a link leads to is
// looked at first, without opening it, so a link to a device never opens the
// device. None when it cannot be opened or is no regular file, with obstacle
// (when given) saying whether the operator can put that right. The descriptor
// may be left non-blocking: read it with ReadUpTo, ReadAtLeast or ReadSome.
[[nodiscard]] std::optional<OpenedFile> OpenRegularFileAt(int dirFd, const std::string& name,
                                                          bool followLinks,
                                                          OpenObstacle* obstacle = nullptr);

// The same for a path, following links.
[[nodiscard]] std::optional<OpenedFile> OpenRegularFile(const std::string& path);

// Reads from fd's position until buffer holds size bytes or the file ends:
// the count read, or none on a read error.
[[nodiscard]] std::optional<size_t> ReadUpTo(int fd, uint8_t* buffer, size_t size);

// The same, but done once at least enough (at most size) bytes are in: a
// file expected to hold n bytes, read with enough n and size n + 1, shows
// that it grew without a last read that only finds its end.
[[nodiscard]] std::optional<size_t> ReadAtLeast(int fd, uint8_t* buffer, size_t enough,
                                                size_t size);

// One read of up to size bytes from fd's position, made again when a signal
// interrupts it or when a descriptor left non-blocking has nothing yet (the
// flag is then cleared): the count, 0 at the end, -1 on an error.
[[nodiscard]] long ReadSome(int fd, void* buffer, size_t size);

// Opens a directory (following links) for listing and for opening names in
// it; not open when path is no directory or cannot be opened.
[[nodiscard]] OwnedFd OpenDirectory(const std::string& path);

}  // namespace qolt
