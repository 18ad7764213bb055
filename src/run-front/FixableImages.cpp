#include "FixableImages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "check/OrderedWork.h"
#include "check/ScanWorkers.h"
#include "platform/Files.h"

namespace qolt {
namespace {

constexpr size_t HeadBytes = 16;

// A link is not followed, and what is no regular file is not read.
std::string Head(int dirFd, const std::string& name) {
    const std::optional<OpenedFile> file = OpenRegularFileAt(dirFd, name, false);
    if (!file) return {};
    std::array<uint8_t, HeadBytes> bytes{};
    const std::optional<size_t> got = ReadUpTo(file->Fd.Get(), bytes.data(), bytes.size());
    return got ? std::string(reinterpret_cast<const char*>(bytes.data()), *got) : std::string();
}

}  // namespace

bool StartsLikeFixableImage(std::string_view head) {
    using namespace std::string_view_literals;
    for (const std::string_view magic : {"\xFF\xD8\xFF"sv, "\x89PNG\r\n\x1A\n"sv, "BM"sv,
                                         "GIF87a"sv, "GIF89a"sv, "II*\0"sv, "MM\0*"sv})
        if (head.starts_with(magic)) return true;
    if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP") return true;
    if (head.size() >= 12 && head.substr(4, 4) == "ftyp") {
        const std::string_view brand = head.substr(8, 4);
        for (const std::string_view heif : {"heic"sv, "heix"sv, "hevc"sv, "hevx"sv, "heim"sv,
                                            "heis"sv, "mif1"sv, "msf1"sv, "avif"sv})
            if (brand == heif) return true;
    }
    return false;
}

bool AnyFixableImage(const std::string& folder, const std::vector<ReportEntry>& entries) {
    for (const ReportEntry& listed : entries)
        if (listed.Entry.Verdict != CheckVerdict::Failed) return true;
    if (entries.empty()) return false;
    const OwnedFd dir = OpenDirectory(folder);
    if (!dir.IsOpen()) return false;
    // Read by a pool as the check reads: one file after another would take
    // longer than the check of a folder of 100,000 failures.
    const unsigned workers = ScanWorkerCount(0);
    const unsigned threads = static_cast<unsigned>(std::min<size_t>(workers, entries.size())) - 1;
    std::vector<char> fixable(std::min<size_t>(entries.size(), size_t{workers} * 16));
    // Only a file that starts like such an image stops the run early.
    return !RunOrdered(
        entries.size(), threads, fixable.size(),
        [&](size_t index, size_t slot) {
            fixable[slot] = StartsLikeFixableImage(Head(dir.Get(), entries[index].Entry.Name));
        },
        [&](size_t, size_t slot) { return fixable[slot] == 0; });
}

}  // namespace qolt
