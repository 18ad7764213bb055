#include "NameOrder.h"

#include <algorithm>

#include "Text.h"
#include "UpcaseTable.h"

namespace qolt {

char16_t UpcaseUnit(char16_t unit) {
    const UpcaseRun* end = UpcaseRuns + UpcaseRunCount;
    // The last run that starts at or before unit.
    const UpcaseRun* run = std::upper_bound(
        UpcaseRuns, end, unit, [](char16_t u, const UpcaseRun& r) { return u < r.First; });
    if (run == UpcaseRuns) return unit;
    --run;
    const unsigned offset = static_cast<unsigned>(unit - run->First);
    if (offset % run->Step != 0 || offset / run->Step >= run->Count) return unit;
    return static_cast<char16_t>(static_cast<int32_t>(unit) + run->Delta);
}

std::u16string NameOrderKey(std::string_view utf8Name) {
    std::u16string key;
    AppendNameOrderKey(key, utf8Name);
    return key;
}

void AppendNameOrderKey(std::u16string& keys, std::string_view utf8Name) {
    // Most names are ASCII, where upper case is a-z alone: no decoding and
    // no look-up in the table for them.
    const bool ascii = std::all_of(utf8Name.begin(), utf8Name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        for (const char c : utf8Name)
            keys += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
        return;
    }
    const size_t start = keys.size();
    keys += Utf8ToUtf16(utf8Name);
    for (size_t i = start; i < keys.size(); ++i) keys[i] = UpcaseUnit(keys[i]);
}

bool ListsBefore(std::string_view a, std::string_view b) {
    const std::u16string keyA = NameOrderKey(a);
    const std::u16string keyB = NameOrderKey(b);
    if (keyA != keyB) return keyA < keyB;
    return a < b;
}

}  // namespace qolt
