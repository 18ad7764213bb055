#include "platform/NameOrder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Text.h"

namespace qolt {
namespace {

// What the key is by definition: every UTF-16 unit through the upcase table.
std::u16string KeyUnitByUnit(std::string_view name) {
    std::u16string key = Utf8ToUtf16(name);
    for (char16_t& unit : key) unit = UpcaseUnit(unit);
    return key;
}

// ASCII names take a shorter way to their key; every byte below 0x80, and
// names mixing ASCII with other text or with bytes that are not UTF-8, get
// the key the table gives, appended after what is already there.
TEST(NameOrderKey, EveryShortcutGivesTheTablesKey) {
    std::string everyAscii;
    for (int c = 1; c < 0x80; ++c) everyAscii += static_cast<char>(c);
    const std::string names[] = {everyAscii,
                                 "",
                                 "abc.jpg",
                                 "ABC.JPG",
                                 "考生证件编号.jpg",
                                 "photo_ä_ß_ǅ.jpg",
                                 "bad\xFF\xFEname.jpg",
                                 "mixed Ω ω z.Jpeg"};
    for (const std::string& name : names) {
        EXPECT_EQ(NameOrderKey(name), KeyUnitByUnit(name)) << name;
        std::u16string keys = u"before";
        AppendNameOrderKey(keys, name);
        EXPECT_EQ(keys, u"before" + KeyUnitByUnit(name)) << name;
    }
}

}  // namespace
}  // namespace qolt
