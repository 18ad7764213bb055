#include "PhotoChecks.h"

#include <cstdint>
#include <memory>

#include "JpegStructure.h"
#include "checksum/Crc32.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace qolt {
namespace {

constexpr char16_t FailHeader[] = u"检查不通过：";
constexpr char16_t WarnHeader[] = u"检查警告：";
constexpr char16_t WrongTypeMessage[] = u"   文件必须为JPG、JPEG类型";
constexpr char16_t UnreadableMessage[] = u"   文件为系统不能识别的类型";
constexpr char16_t SizeMessageHead[] = u"   文件大小";
constexpr char16_t SizeMessageTail[] = u"KB,系统接受最大文件为1024KB";
constexpr char16_t IncompleteMessage[] = u"   文件不完整（照片数据被截断）";
constexpr char16_t ProportionMessage[] = u"   文件比例与系统需要求比例(宽*高：390*567)不符 ";

// The proportion band: a photo scaled to the reference width must be between
// these heights, i.e. height/100 within 0.1 of 5.67 with 5.77 in and 5.57 out.
constexpr int64_t ReferenceWidth = 390;
constexpr int64_t LowestScaledHeight = 558;
constexpr int64_t HighestScaledHeight = 577;

void AppendEntry(std::u16string& block, int32_t count, const char16_t* header,
                 const std::string& path, std::u16string_view message) {
    if (count == 0) block = header;
    block += u"\r\n";
    block += Utf8ToUtf16(std::to_string(static_cast<int64_t>(count) + 1));
    block += u") ";
    block += Utf8ToUtf16(ExtractFileName(path));
    block += message;
}

void AppendFailure(CheckSession& s, const std::string& path, std::u16string_view message) {
    AppendEntry(s.FailText, s.FailCount, FailHeader, path, message);
}

// The extension runs from the last dot to the end, unless a delimiter follows that dot.
std::string UpperExtension(std::string_view path) {
    const auto pos = path.find_last_of(std::string{'.', PathDelim});
    if (pos == std::string::npos || path[pos] != '.') return {};
    return AsciiUpper(path.substr(pos));
}

bool SameContentStatus(const FileStatus& a, const FileStatus& b) {
    return a.Size == b.Size && a.ModifiedNs == b.ModifiedNs && a.ChangedNs == b.ChangedNs;
}

bool CheckSizeOf(CheckSession& session, const std::string& path, uint64_t bytes) {
    if (bytes <= MaxPhotoBytes) return true;
    std::u16string message = SizeMessageHead;
    message += Utf8ToUtf16(std::to_string(bytes / 1024 + 1));
    message += SizeMessageTail;
    AppendFailure(session, path, message);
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

// One byte beyond the size at the open, so that a file that grew is seen to.
void ReadWhole(int fd, PhotoReading& reading) {
    const auto size = static_cast<size_t>(reading.Status.Size);
    uint8_t* bytes = ReadBuffer();
    const std::optional<size_t> got = ReadUpTo(fd, bytes, size + 1);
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

bool CheckTypeReadable(CheckSession& session, const std::string& path,
                       const PhotoReading& reading) {
    if (!HasPhotoExtension(path)) {
        AppendFailure(session, path, WrongTypeMessage);
        return false;
    }
    // A file that changed while it was read may have been judged from a mix
    // of its old and new bytes: it is as unreadable as one that vanished.
    if (!reading.Opened || reading.Changed || !reading.Header || reading.Header->Width == 0) {
        AppendFailure(session, path, UnreadableMessage);
        return false;
    }
    return true;
}

bool CheckFileSize(CheckSession& session, const std::string& path, const PhotoReading& reading) {
    return !reading.Opened || CheckSizeOf(session, path, reading.Status.Size);
}
bool CheckComplete(CheckSession& session, const std::string& path, const PhotoReading& reading) {
    if (!reading.Whole || reading.Complete) return true;
    AppendFailure(session, path, IncompleteMessage);
    return false;
}

bool CheckProportion(CheckSession& session, const std::string& path, const PhotoReading& reading) {
    const auto& size = reading.Header;
    if (!size || size->Width == 0) return true;
    // Frame sizes stay below 65536, so the product never overflows.
    const int64_t scaledHeight = int64_t{size->Height} * ReferenceWidth / size->Width;
    if (scaledHeight >= LowestScaledHeight && scaledHeight <= HighestScaledHeight) return true;
    AppendEntry(session.WarnText, session.WarnCount, WarnHeader, path, ProportionMessage);
    return false;
}

bool CheckTypeReadable(CheckSession& session, const std::string& path) {
    if (!HasPhotoExtension(path)) return CheckTypeReadable(session, path, PhotoReading{});
    return CheckTypeReadable(session, path, ReadPhoto(path));
}

bool CheckFileSize(CheckSession& session, const std::string& path) {
    const auto bytes = FileSize(path);
    // A file that vanished since the type check is left to the later steps.
    return !bytes || CheckSizeOf(session, path, *bytes);
}

bool CheckProportion(CheckSession& session, const std::string& path) {
    return CheckProportion(session, path, ReadPhoto(path));
}

void ClassifyPhoto(CheckSession& session, const std::string& path, const PhotoReading& reading) {
    if (!CheckTypeReadable(session, path, reading) || !CheckFileSize(session, path, reading) ||
        !CheckComplete(session, path, reading)) {
        ++session.FailCount;
        return;
    }
    if (CheckProportion(session, path, reading)) {
        ++session.PassCount;
    } else {
        ++session.WarnCount;
    }
}

void ClassifyPhoto(CheckSession& session, const std::string& path) {
    ClassifyPhoto(session, path, HasPhotoExtension(path) ? ReadPhoto(path) : PhotoReading{});
}

void ClassifyUnrecognised(CheckSession& session, const std::string& path) {
    AppendFailure(session, path, UnreadableMessage);
    ++session.FailCount;
}

}  // namespace qolt
