/*
 * Tells whether a report lists at least one image worth offering a fix for. An entry that has not
 * failed counts without being opened; for a failed one, the file's first bytes are read and
 * compared with known image signatures.
 */
#include "FixableImages.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>

namespace qolt {
namespace {

constexpr size_t HeadBytes = 16;

std::string Head(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
    // from waiting on a pipe without a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    std::array<char, HeadBytes> bytes{};
    const ssize_t got = read(fd, bytes.data(), bytes.size());
    close(fd);
    return got > 0 ? std::string(bytes.data(), static_cast<size_t>(got)) : std::string();
}

}  // namespace

bool StartsLikeFixableImage(std::string_view head) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero bytes: "II*\0"sv has four characters, where a plain C string
    // would end after three.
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

// The folder must already end with its delimiter, as names are appended directly. An empty list
// gives false.
bool AnyFixableImage(const std::string& folder, const std::vector<ReportEntry>& entries) {
    for (const ReportEntry& listed : entries) {
        if (listed.Entry.Verdict != CheckVerdict::Failed) return true;
        if (StartsLikeFixableImage(Head(folder + listed.Entry.Name))) return true;
    }
    return false;
}

}  // namespace qolt
