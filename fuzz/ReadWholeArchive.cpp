#include "ReadWholeArchive.h"

#include <cstdlib>

#include "ArchiveInput.h"
#include "Rar5Reader.h"

namespace qolt::fuzz {

void ReadWholeArchive(const uint8_t* data, size_t size, const std::string& password) {
    // Key derivation is slow on purpose; one cache for the whole run keeps the
    // fuzzer from paying for the seeds' salts on every input.
    static KeyCache keys(1 << 16, UINT64_MAX);
    MemoryInput input(data, size);
    Rar5Reader reader(input, &keys);
    if (reader.Open(password) != ReadResult::Ok) return;
    uint64_t plainBytes = 0;
    const auto sink = [&](const uint8_t*, size_t n) {
        plainBytes += n;
        return true;
    };
    ReaderEntry entry;
    for (;;) {
        const uint64_t before = input.Remaining();
        const ReadResult r = reader.Next(entry);
        if (r == ReadResult::End || r == ReadResult::Fatal) break;
        if (r == ReadResult::Ok && !entry.IsDirectory) {
            plainBytes = 0;
            const ReadResult d = reader.ReadData(sink);
            // Stored data never grows: what comes out fits in what went in.
            if (d == ReadResult::Ok && entry.IsStored() && plainBytes > size) abort();
            if (d == ReadResult::Fatal) break;
        }
        // Every step that does not end the archive consumes input.
        if (input.Remaining() == before && input.Remaining() > 0 && r != ReadResult::Ok) break;
    }
}

}  // namespace qolt::fuzz
