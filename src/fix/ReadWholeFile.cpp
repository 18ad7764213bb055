#include "PhotoFiles.h"
#include "platform/Files.h"

namespace qolt {

ReadStatus ReadWholeFile(const std::string& path, uint64_t maxBytes, std::string& bytes) {
    bytes.clear();
    ReadOnlyFile file;
    if (!file.Open(path)) return ReadStatus::Unreadable;
    if (file.Size() > maxBytes) return ReadStatus::TooLarge;
    bytes.resize(static_cast<size_t>(file.Size()));
    size_t done = 0;
    while (done < bytes.size()) {
        const long n = file.Read(bytes.data() + done, bytes.size() - done);
        if (n < 0) return ReadStatus::Unreadable;
        if (n == 0) break;  // shrank since it was opened: take what is there
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    // Grown since it was opened: the size checked above no longer holds.
    char extra;
    if (file.Read(&extra, 1) != 0) return ReadStatus::Unreadable;
    return ReadStatus::Read;
}

}  // namespace qolt
