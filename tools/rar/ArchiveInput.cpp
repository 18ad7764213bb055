#include "ArchiveInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qolt {
bool MemoryInput::ReadExact(void* out, size_t size) {
    if (size > Size - Pos) return false;
    // An empty read may come with a null buffer, which memcpy must never see.
    if (size == 0) return true;
    std::memcpy(out, Data + Pos, size);
    Pos += size;
    return true;
}

bool MemoryInput::Skip(uint64_t size) {
    if (size > Size - Pos) return false;
    Pos += static_cast<size_t>(size);
    return true;
}

bool MemoryInput::ReadAt(uint64_t offset, void* out, size_t size, std::string&) const {
    if (offset > Size || size > Size - offset) return false;
    if (size > 0) std::memcpy(out, Data + offset, size);
    return true;
}

bool FileInput::Fill() {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(Buffer.size(), Size - FilePos));
    if (want == 0 || !ReadRaw(Buffer.data(), want)) return false;
    BufStart = 0;
    BufEnd = want;
    return true;
}

bool FileInput::ReadExact(void* out, size_t size) {
    if (Fd < 0 || size > Remaining()) return false;
    if (size == 0) return true;
    uint8_t* p = static_cast<uint8_t*>(out);
    const size_t buffered = std::min(size, BufEnd - BufStart);
    std::memcpy(p, Buffer.data() + BufStart, buffered);
    BufStart += buffered;
    p += buffered;
    size -= buffered;
    Consumed += buffered;
    if (size == 0) return true;
    if (size >= Buffer.size()) {
        if (!ReadRaw(p, size)) return false;
        Consumed += size;
        return true;
    }
    if (!Fill() || BufEnd < size) return false;
    std::memcpy(p, Buffer.data(), size);
    BufStart = size;
    Consumed += size;
    return true;
}

bool FileInput::Skip(uint64_t size) {
    if (Fd < 0 || size > Remaining()) return false;
    const size_t buffered = static_cast<size_t>(std::min<uint64_t>(size, BufEnd - BufStart));
    BufStart += buffered;
    size -= buffered;
    Consumed += buffered;
    if (size > 0) {
        FilePos += size;
        Consumed += size;
    }
    return true;
}

}  // namespace qolt
