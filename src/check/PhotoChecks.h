#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ReadJpegHeader.h"
#include "platform/FileStatus.h"
#include "platform/Files.h"
#include "run-model/CheckSession.h"

namespace qolt {

inline constexpr uint64_t MaxPhotoBytes = 1048576;

// What one open of a candidate file gave. Every check of that file is judged
// from it, so a file that changes between two looks can never pass one look
// and fail the other.
// A file no larger than a photo may be is read whole, once: its header, its
// structure and its CRC-32 all come from those bytes; a larger one only has
// its header read.
struct PhotoReading {
    bool Opened = false;   // opened as a regular file
    bool Changed = false;  // its size or times moved while it was read
    FileStatus Status;     // fstat of the open, before the read
    std::optional<JpegSize> Header;
    // Why it could not be opened or read, when the operator can put that right.
    OpenObstacle Obstacle = OpenObstacle::None;
    bool Whole = false;     // every byte was read, as many as Status.Size
    bool Complete = false;  // with Whole: its JPEG stream reaches its end-of-image marker
    uint32_t Crc = 0;       // with Whole: CRC-32 of those bytes
};

// What one open of a file packed unchecked gave: its size and CRC-32, read
// to its end; Read is false when it could not be opened or read, or changed
// while it was read.
struct FileDigest {
    bool Read = false;
    uint64_t Size = 0;
    uint32_t Crc = 0;
};

// Called between the open and the read; see ScanOptions::BeforeRead.
using BeforeReadHook = std::function<void(std::string_view name)>;

// Opens name in the open directory dirFd once (following a link only when
// followLinks) and reads the header through that descriptor.
PhotoReading ReadPhotoAt(int dirFd, const std::string& name, bool followLinks,
                         const BeforeReadHook& beforeRead);

// The same for a path, following links.
PhotoReading ReadPhoto(const std::string& path);

// Opens name in dirFd (following a link only when followLinks) and reads it to its end.
FileDigest DigestFileAt(int dirFd, const std::string& name, bool followLinks);

// The path's last name ends in .JPG or .JPEG, in any case.
bool HasPhotoExtension(std::string_view path);

// The checks' word on one file, judged from the one reading (the extension
// aside, which comes from the path): the first rule it breaks, in the checks'
// order, and what they measured. The path form opens the file once, and only
// when its name has a photo's extension.
CheckEntry JudgePhoto(const std::string& path, const PhotoReading& reading);
CheckEntry JudgePhoto(const std::string& path);

// Each check returns true when the file passes; on false it has already
// listed its entry. None of them changes a counter. The forms with a reading
// judge only that reading (the extension aside, which comes from the path);
// the path forms make their own.
bool CheckTypeReadable(CheckSession& session, const std::string& path);
bool CheckFileSize(CheckSession& session, const std::string& path);
bool CheckProportion(CheckSession& session, const std::string& path);
bool CheckTypeReadable(CheckSession& session, const std::string& path, const PhotoReading& reading);
bool CheckFileSize(CheckSession& session, const std::string& path, const PhotoReading& reading);
bool CheckProportion(CheckSession& session, const std::string& path, const PhotoReading& reading);
// A file read whole whose JPEG stream ends before its end-of-image marker fails.
bool CheckComplete(CheckSession& session, const std::string& path, const PhotoReading& reading);

// Judges the file and records its entry: exactly one counter rises by 1.
void ClassifyPhoto(CheckSession& session, const std::string& path);
void ClassifyPhoto(CheckSession& session, const std::string& path, const PhotoReading& reading);

// A failure "unrecognised" for an entry refused without being read.
void ClassifyUnrecognised(CheckSession& session, const std::string& path);

}  // namespace qolt
