#pragma once

#include <string>
#include <string_view>

namespace qolt {

// 8-bit text is UTF-8. Conversions never fail: a byte sequence that is not
// UTF-8, or an unpaired surrogate, becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace qolt
