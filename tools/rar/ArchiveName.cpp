#include "ArchiveName.h"

#include <cstdint>

namespace qolt {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when there is none.
size_t ValidSequence(std::string_view text, size_t i) {
    const auto at = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b = at(i);
    if (b < 0x80) return 1;
    size_t len = 0;
    uint32_t cp = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
    if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    return len;
}

}  // namespace

std::string ArchiveName(std::string_view diskName) {
    std::string out;
    out.reserve(diskName.size());
    for (size_t i = 0; i < diskName.size();) {
        const size_t len = ValidSequence(diskName, i);
        if (len > 0) {
            out.append(diskName.substr(i, len));
            i += len;
            continue;
        }
        const uint32_t cp = 0xE000 + static_cast<uint8_t>(diskName[i]);
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        ++i;
    }
    return out;
}

std::string Printable(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

}  // namespace qolt
