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
    std::u16string key = Utf8ToUtf16(utf8Name);
    for (char16_t& unit : key) unit = UpcaseUnit(unit);
    return key;
}

bool ListsBefore(std::string_view a, std::string_view b) {
    const std::u16string keyA = NameOrderKey(a);
    const std::u16string keyB = NameOrderKey(b);
    if (keyA != keyB) return keyA < keyB;
    return a < b;
}

}  // namespace qolt
