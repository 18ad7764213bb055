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

namespace {

// Code points that would steer a terminal or reorder what it shows: C1
// controls and the bidirectional embeddings, overrides and isolates.
bool SteersTheTerminal(uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

uint32_t CodePoint(std::string_view text, size_t i, size_t len) {
    const auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(text[k])); };
    if (len == 2) return (at(i) & 0x1F) << 6 | (at(i + 1) & 0x3F);
    if (len == 3) return (at(i) & 0x0F) << 12 | (at(i + 1) & 0x3F) << 6 | (at(i + 2) & 0x3F);
    return (at(i) & 0x07) << 18 | (at(i + 1) & 0x3F) << 12 | (at(i + 2) & 0x3F) << 6 |
           (at(i + 3) & 0x3F);
}

}  // namespace

std::string Printable(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const uint8_t b = static_cast<uint8_t>(name[i]);
        if (b < 0x20 || b == 0x7F) {
            out.push_back('?');
            ++i;
            continue;
        }
        const size_t len = ValidSequence(name, i);
        if (len == 0) {
            // A lone byte 0x80..0x9F is a C1 control to an 8-bit terminal; other stray bytes stay.
            out.push_back(b <= 0x9F ? '?' : static_cast<char>(b));
            ++i;
            continue;
        }
        if (len > 1 && SteersTheTerminal(CodePoint(name, i, len)))
            out.push_back('?');
        else
            out.append(name.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace qolt
