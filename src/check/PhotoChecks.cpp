#include "PhotoChecks.h"

#include <cstdint>
#include <memory>

#include "JpegStructure.h"
#include "ProportionRule.h"
#include "checksum/Crc32.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace qolt {
namespace {

// The extension runs from the last dot to the end, unless a delimiter follows that dot.
std::string UpperExtension(std::string_view path) {
    const auto pos = path.find_last_of(std::string{'.', PathDelim});
    if (pos == std::string::npos || path[pos] != '.') return {};
    return AsciiUpper(path.substr(pos));
}

bool SameContentStatus(const FileStatus& a, const FileStatus& b) {
    return a.Size == b.Size && a.ModifiedNs == b.ModifiedNs && a.ChangedNs == b.ChangedNs;
}

// What the check saw of the file, whatever it finds.
CheckEntry Measured(const std::string& path, const PhotoReading& reading) {
    CheckEntry entry;
    entry.Name = ExtractFileName(path);
    if (reading.Opened) entry.Size = reading.Status.Size;
    if (reading.Header) {
        entry.Width = reading.Header->Width;
        entry.Height = reading.Header->Height;
    }
    return entry;
}

CheckEntry Judged(CheckEntry entry, CheckReason reason) {
    entry.Reason = reason;
    entry.Verdict = VerdictOf(reason);
    return entry;
}

CheckReason TypeFinding(const std::string& path, const PhotoReading& reading) {
    if (!HasPhotoExtension(path)) return CheckReason::WrongType;
    // A file that changed while it was read may have been judged from a mix
    // of its old and new bytes: it is as unreadable as one that vanished.
    if (!reading.Opened || reading.Changed || !reading.Header || reading.Header->Width == 0)
        return CheckReason::Unrecognised;
    return CheckReason::None;
}

CheckReason SizeFinding(uint64_t bytes) {
    return bytes <= MaxPhotoBytes ? CheckReason::None : CheckReason::TooLarge;
}

CheckReason SizeFinding(const PhotoReading& reading) {
    return reading.Opened ? SizeFinding(reading.Status.Size) : CheckReason::None;
}

CheckReason CompleteFinding(const PhotoReading& reading) {
    return !reading.Whole || reading.Complete ? CheckReason::None : CheckReason::Incomplete;
}

CheckReason ProportionFinding(const PhotoReading& reading) {
    const auto& size = reading.Header;
    if (!size || size->Width == 0) return CheckReason::None;
    return MeetsProportion(size->Width, size->Height) ? CheckReason::None
                                                      : CheckReason::OffProportion;
}

CheckReason FirstFinding(const std::string& path, const PhotoReading& reading) {
    CheckReason reason = TypeFinding(path, reading);
    if (reason == CheckReason::None) reason = SizeFinding(reading);
    if (reason == CheckReason::None) reason = CompleteFinding(reading);
    if (reason == CheckReason::None) reason = ProportionFinding(reading);
    return reason;
}

// True for no finding; else lists the file's entry.
bool Passes(CheckSession& session, const std::string& path, const PhotoReading& reading,
            CheckReason reason) {
    if (reason == CheckReason::None) return true;
    ListEntry(session, Judged(Measured(path, reading), reason));
    return false;
}

// One buffer per reading thread, made once at its largest and kept: a
// photo's bytes are judged and summed where they were read, and never held
// beyond that. Never grown, it is never freed and allocated again, which
// would leave freed blocks in the threads' heaps; only the pages a read
// reached are ever resident.
//
// It starts on a page, as the file offset 0 it is read from does: the
// kernel's copy runs at a fifth of its pace on AMD's Zen 3 when the buffer's
// place within its page is 1 to 31 bytes past the offset's (its stores alias
// the loads that follow), and the allocator's large blocks start 16 bytes in.
// The page is found inside a block one page larger: the Windows build's
// aligned operator delete crashed on such a buffer at its thread's end.
constexpr size_t ReadBufferBytes = MaxPhotoBytes + 1;
constexpr uintptr_t PageBytes = 4096;

uint8_t* FirstPageIn(uint8_t* block) {
    const auto at = reinterpret_cast<uintptr_t>(block);
    return block + ((PageBytes - at % PageBytes) % PageBytes);
}

uint8_t* ReadBuffer() {
    thread_local const std::unique_ptr<uint8_t[]> block(new uint8_t[ReadBufferBytes + PageBytes]);
    thread_local uint8_t* const start = FirstPageIn(block.get());
    return start;
}

// One byte beyond the size at the open, so that a file that grew is seen to;
// one that grows once its bytes are in changes its status, which is looked at after.
void ReadWhole(int fd, PhotoReading& reading) {
    const auto size = static_cast<size_t>(reading.Status.Size);
    uint8_t* bytes = ReadBuffer();
    const std::optional<size_t> got = ReadAtLeast(fd, bytes, size, size + 1);
    if (!got) return;
    if (*got != size) {
        reading.Changed = true;
        return;
    }
    reading.Whole = true;
    reading.Header = ReadJpegHeader(bytes, size);
    reading.Complete = ReachesEndOfImage(bytes, size);
    reading.Crc = Crc32(0, bytes, size);
}

PhotoReading ReadOpened(OpenedFile file, std::string_view name, const BeforeReadHook& beforeRead) {
    PhotoReading reading;
    reading.Opened = true;
    reading.Status = file.Status;
    if (beforeRead) beforeRead(name);
    // A file too big to pass is judged by its header and its size alone.
    if (file.Status.Size <= MaxPhotoBytes)
        ReadWhole(file.Fd.Get(), reading);
    else
        reading.Header = ReadJpegHeader(file.Fd.Get(), file.Status.Size);
    const auto after = StatusOf(file.Fd.Get());
    reading.Changed = reading.Changed || !after || !SameContentStatus(*after, file.Status);
    return reading;
}

}  // namespace

PhotoReading ReadPhotoAt(int dirFd, const std::string& name, bool followLinks,
                         const BeforeReadHook& beforeRead) {
    PhotoReading refused;
    auto file = OpenRegularFileAt(dirFd, name, followLinks, &refused.Obstacle);
    if (!file) return refused;
    PhotoReading reading = ReadOpened(std::move(*file), name, beforeRead);
    // A placeholder whose fetch failed reads as nothing, or as a broken file.
    if ((!reading.Header || reading.Header->Width == 0) && reading.Status.NotOnThisComputer)
        reading.Obstacle = OpenObstacle::NotOnThisComputer;
    return reading;
}

PhotoReading ReadPhoto(const std::string& path) {
    auto file = OpenRegularFile(path);
    if (!file) return {};
    return ReadOpened(std::move(*file), path, {});
}

FileDigest DigestFileAt(int dirFd, const std::string& name, bool followLinks) {
    FileDigest digest;
    const auto file = OpenRegularFileAt(dirFd, name, followLinks);
    if (!file) return digest;
    constexpr size_t Piece = ReadBufferBytes;
    uint8_t* bytes = ReadBuffer();
    uint32_t crc = 0;
    uint64_t total = 0;
    for (;;) {
        const std::optional<size_t> got = ReadUpTo(file->Fd.Get(), bytes, Piece);
        if (!got) return digest;
        crc = Crc32(crc, bytes, *got);
        total += *got;
        if (*got < Piece) break;
    }
    const auto after = StatusOf(file->Fd.Get());
    if (!after || !SameContentStatus(*after, file->Status) || total != file->Status.Size)
        return digest;
    digest = {true, total, crc};
    return digest;
}

bool HasPhotoExtension(std::string_view path) {
    const std::string extension = UpperExtension(path);
    return extension == ".JPG" || extension == ".JPEG";
}

CheckEntry JudgePhoto(const std::string& path, const PhotoReading& reading) {
    return Judged(Measured(path, reading), FirstFinding(path, reading));
}

CheckEntry JudgePhoto(const std::string& path) {
    return JudgePhoto(path, HasPhotoExtension(path) ? ReadPhoto(path) : PhotoReading{});
}

bool CheckTypeReadable(CheckSession& session, const std::string& path,
                       const PhotoReading& reading) {
    return Passes(session, path, reading, TypeFinding(path, reading));
}

bool CheckFileSize(CheckSession& session, const std::string& path, const PhotoReading& reading) {
    return Passes(session, path, reading, SizeFinding(reading));
}

bool CheckComplete(CheckSession& session, const std::string& path, const PhotoReading& reading) {
    return Passes(session, path, reading, CompleteFinding(reading));
}

bool CheckProportion(CheckSession& session, const std::string& path, const PhotoReading& reading) {
    return Passes(session, path, reading, ProportionFinding(reading));
}

bool CheckTypeReadable(CheckSession& session, const std::string& path) {
    if (!HasPhotoExtension(path)) return CheckTypeReadable(session, path, PhotoReading{});
    return CheckTypeReadable(session, path, ReadPhoto(path));
}

bool CheckFileSize(CheckSession& session, const std::string& path) {
    const auto bytes = FileSize(path);
    // A file that vanished since the type check is left to the later steps.
    if (!bytes || SizeFinding(*bytes) == CheckReason::None) return true;
    CheckEntry measured = Measured(path, PhotoReading{});
    measured.Size = *bytes;
    ListEntry(session, Judged(std::move(measured), CheckReason::TooLarge));
    return false;
}

bool CheckProportion(CheckSession& session, const std::string& path) {
    return CheckProportion(session, path, ReadPhoto(path));
}

void ClassifyPhoto(CheckSession& session, const std::string& path, const PhotoReading& reading) {
    const CheckReason reason = FirstFinding(path, reading);
    // A pass is only counted, so nothing of it is measured out.
    RecordEntry(session, reason == CheckReason::None ? Judged(CheckEntry{}, reason)
                                                     : Judged(Measured(path, reading), reason));
}

void ClassifyPhoto(CheckSession& session, const std::string& path) {
    RecordEntry(session, JudgePhoto(path));
}

void ClassifyUnrecognised(CheckSession& session, const std::string& path) {
    RecordEntry(session, Judged(Measured(path, PhotoReading{}), CheckReason::Unrecognised));
}

}  // namespace qolt
