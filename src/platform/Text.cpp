/*
 * Converts between UTF-8 and UTF-16 one code point at a time. DecodeUtf8 reports how many bytes it
 * used, valid or not, which is at least one, so a caller that advances by Length always gets to
 * the end. Malformed input turns into the replacement character on the way in either direction.
 */
#include "Text.h"

#include <cstdint>

namespace qolt {
namespace {

constexpr char32_t Replacement = 0xFFFD;

}  // namespace

Utf8Step DecodeUtf8(std::string_view text, size_t at) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};

    // Second-byte bounds exclude overlong forms, surrogates and values past
    // U+10FFFF, so each malformed subpart yields one replacement character.
    int extra;
    char32_t cp;
    // These bounds apply to the second byte only; later ones may be anything from 0x80 to 0xBF.
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {Replacement, 1, false};
    }
    size_t i = at + 1;
    for (int k = 0; k < extra; ++k, ++i) {
        if (i >= text.size()) return {Replacement, i - at, false};
        const uint8_t next = byte(i);
        // The offending byte is not counted, so the next step starts on it: E4 41 gives a bad step
        // of length 1, then "A".
        if (k == 0 ? (next < low || next > high) : (next & 0xC0) != 0x80)
            return {Replacement, i - at, false};
        // E4 B8 AD starts with 4, becomes 0x138 and ends as U+4E2D.
        cp = (cp << 6) | (next & 0x3F);
    }
    return {cp, i - at, true};
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Utf8Step step = DecodeUtf8(text, i);
        const char32_t cp = step.CodePoint;
        i += step.Length;
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten 0x200 give
            // DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // Three bytes per unit is the most needed: a surrogate pair takes four for its two units.
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low surrogate is already used, so it is skipped here in addition to the loop's
            // own step.
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = Replacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace qolt
