// TempArchiveFile's buffering, the same on every system; the calls to the
// operating system are in TempArchiveFile.cpp (TempArchiveFile_win.cpp).
#include <algorithm>
#include <cstring>

#include "TempArchiveFile.h"
#include "TempFileRegistry.h"

namespace qolt {

// Removes an archive that was never committed. After a successful Commit the descriptors and the
// temporary name are already reset, so nothing is removed.
TempArchiveFile::~TempArchiveFile() {
    Discard();
}

bool TempArchiveFile::Fail(const std::string& what, int err) {
    // Keeps the first error, the one that explains the rest; once it is set, Flush, Write and
    // WriteAt refuse to go on.
    if (Error.empty()) Error = what + ": " + std::strerror(err);
    return false;
}

void TempArchiveFile::ForgetTemp() {
    TempFileRegistry::Clear();
    // An empty TempName tells Discard that there is no hidden file left to unlink.
    TempName.clear();
    Temp.clear();
}

bool TempArchiveFile::Flush() {
    if (Fd < 0 || !Error.empty()) return false;
    if (Buffer.empty()) return true;
    if (!WriteFd(Flushed, Buffer.data(), Buffer.size())) return false;
    // Flushed is also the file offset at which Buffer begins, so it moves on only after the write
    // has succeeded.
    Flushed += Buffer.size();
    Buffer.clear();
    StartWriteback();
    return true;
}

bool TempArchiveFile::Write(const void* data, size_t size) {
    if (Fd < 0 || !Error.empty()) return false;
    if (size >= DirectWriteSize) {
        if (!WriteFdAfterBuffer(data, size)) return false;
        // Both pieces went out together, so the buffered size must be added before the buffer is
        // cleared.
        Flushed += Buffer.size() + size;
        Buffer.clear();
        StartWriteback();
        return true;
    }
    if (Buffer.size() + size > BufferSize && !Flush()) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    Buffer.insert(Buffer.end(), p, p + size);
    return true;
}

bool TempArchiveFile::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (Fd < 0 || !Error.empty()) return false;
    // Only bytes already written can be replaced; this never lengthens the archive.
    if (offset + size > Position()) return Fail("Write outside " + Target, EINVAL);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The part already on disk, then the part still in the buffer.
    if (offset < Flushed) {
        // With Flushed at 1000, 30 bytes for offset 990 split into 10 written to disk and 20
        // copied to the start of Buffer.
        const size_t onDisk = static_cast<size_t>(std::min<uint64_t>(size, Flushed - offset));
        if (!WriteFd(offset, p, onDisk)) return false;
        p += onDisk;
        offset += onDisk;
        size -= onDisk;
    }
    if (size > 0) std::memcpy(Buffer.data() + (offset - Flushed), p, size);
    return true;
}

}  // namespace qolt
