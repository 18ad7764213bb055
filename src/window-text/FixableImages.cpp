/*
 * Tells whether a report lists at least one image that can be fixed. An entry that did not fail
 * settles it at once; a failed one is judged by the first bytes of its file, so a wrong extension
 * does not matter. The search stops at the first hit.
 */
#include "FixableImages.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/Files.h"

namespace qolt {
namespace {

// The longest test below reads bytes 0 to 11, so this covers every signature.
constexpr size_t HeadBytes = 16;

// A link is not followed, and what is no regular file is not read.
std::string Head(int dirFd, const std::string& name) {
    const std::optional<OpenedFile> file = OpenRegularFileAt(dirFd, name, false);
    if (!file) return {};
    std::array<uint8_t, HeadBytes> bytes{};
    const std::optional<size_t> got = ReadUpTo(file->Fd.Get(), bytes.data(), bytes.size());
    // The length is passed because image heads contain zero bytes; a failed read gives an empty
    // head, which matches no signature.
    return got ? std::string(reinterpret_cast<const char*>(bytes.data()), *got) : std::string();
}

}  // namespace

bool StartsLikeFixableImage(std::string_view head) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero bytes: as a plain C string "MM\0*" would end after "MM" and
    // match far more files.
    for (const std::string_view magic : {"\xFF\xD8\xFF"sv, "\x89PNG\r\n\x1A\n"sv, "BM"sv,
                                         "GIF87a"sv, "GIF89a"sv, "II*\0"sv, "MM\0*"sv})
        if (head.starts_with(magic)) return true;
    // Other formats start with RIFF too, so the type after the four size bytes decides. The length
    // test also keeps substr from throwing.
    if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP") return true;
    // MP4 video has "ftyp" at the same place, so only the listed brands count.
    if (head.size() >= 12 && head.substr(4, 4) == "ftyp") {
        const std::string_view brand = head.substr(8, 4);
        for (const std::string_view heif : {"heic"sv, "heix"sv, "hevc"sv, "hevx"sv, "heim"sv,
                                            "heis"sv, "mif1"sv, "msf1"sv, "avif"sv})
            if (brand == heif) return true;
    }
    return false;
}

bool AnyFixableImage(const std::string& folder, const std::vector<ReportEntry>& entries) {
    OwnedFd dir;
    for (const ReportEntry& listed : entries) {
        if (listed.Entry.Verdict != CheckVerdict::Failed) return true;
        // The folder is opened at the first failed entry and the descriptor is reused for the
        // later ones.
        if (!dir.IsOpen()) dir = OpenDirectory(folder);
        if (!dir.IsOpen()) return false;
        if (StartsLikeFixableImage(Head(dir.Get(), listed.Entry.Name))) return true;
    }
    return false;
}

}  // namespace qolt
