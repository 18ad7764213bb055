#pragma once

#include <string>
#include <string_view>

namespace qolt {

// A UTF-16 code unit in upper case, as NTFS compares names: one unit to one
// unit, surrogates and units without a simple mapping unchanged.
char16_t UpcaseUnit(char16_t unit);

// The key a file name sorts by: its UTF-16 code units in upper case. Bytes that
// are not UTF-8 become U+FFFD.
std::u16string NameOrderKey(std::string_view utf8Name);

// The same key added to the end of keys, without a string of its own.
void AppendNameOrderKey(std::u16string& keys, std::string_view utf8Name);

// Whether name a lists before name b: NTFS's order (upper-cased UTF-16 code
// units compared one by one, a prefix first), the same on every file system.
// Names equal but for case, or for bytes that are not UTF-8, follow their bytes,
// so that the order is total.
bool ListsBefore(std::string_view a, std::string_view b);

}  // namespace qolt
