/*
 * Copies text for a terminal one UTF-8 sequence at a time. DecodeUtf8 checks and measures each
 * sequence, and TerminalSafe then copies its bytes unchanged or writes a question mark for it.
 */
#include "TerminalText.h"

#include <cstdint>

namespace qolt {
namespace {

bool IsBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Decodes one well-formed UTF-8 sequence at text[i]; returns its length, or 0.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& out) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    size_t length;
    char32_t value;
    if (lead < 0x80) {
        out = lead;
        // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E4 BD A0 goes from 4 to 0x13D to 0x4F60.
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000) || value > 0x10FFFF ||
        (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    out = value;
    return length;
}

}  // namespace

std::string TerminalSafe(std::string_view text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const size_t length = DecodeUtf8(text, i, c);
        if (length == 0) {
            out += '?';
            // Only one byte is skipped, so a valid character right after a broken lead byte is
            // still found.
            ++i;
            continue;
        }
        const bool lineBreak = c == '\n' || c == '\r';
        // C1 controls are tested on the decoded value, as their bytes 80 to 9F also occur inside
        // ordinary characters.
        const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
        if ((control && !(lineBreak && keepLineBreaks)) || IsBidiControl(c)) {
            out += '?';
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

}  // namespace qolt
