#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qolt {

// 8-bit text is UTF-8. Conversions never fail: a byte sequence that is not
// UTF-8, or an unpaired surrogate, becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// One step through UTF-8: a well-formed sequence with its code point, or else
// the maximal ill-formed subpart (at least one byte), which Unicode replaces by
// a single U+FFFD. Overlong forms, surrogates and values past U+10FFFF are not
// well-formed.
struct Utf8Step {
    char32_t CodePoint = 0;  // U+FFFD when not Valid
    size_t Length = 0;
    bool Valid = false;
};

// The step that starts at text[at], which must lie inside text.
Utf8Step DecodeUtf8(std::string_view text, size_t at);

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate).
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace qolt
