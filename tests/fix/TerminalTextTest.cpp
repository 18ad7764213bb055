#include <gtest/gtest.h>

#include "fix/TerminalText.h"

namespace qolt {
namespace {

TEST(TerminalSafe, ReplacesEveryControlAndBrokenByteWithAQuestionMark) {
    const std::pair<std::string, std::string> cases[] = {
        {"相片01.jpg", "相片01.jpg"},
        {"a\x1b[31mred", "a?[31mred"},  // ESC, a C0 control
        {"a\x07"
         "b\x7f",
         "a?b?"},  // BEL and DEL
        {"a\xc2\x9b"
         "1m",
         "a?1m"},                               // U+009B, the C1 CSI
        {"a\xe2\x80\xaegpj.exe", "a?gpj.exe"},  // U+202E right-to-left override
        {"\xe2\x81\xa6x\xe2\x81\xa9", "?x?"},   // U+2066 .. U+2069 isolates
        {"\xd8\x9c\xe2\x80\x8f", "??"},         // U+061C and U+200F marks
        {"bad\xff\xfe", "bad??"},               // not UTF-8
        {"\xc0\xaf", "??"},                     // an overlong "/"
        {"\xed\xa0\x80", "???"},                // a surrogate
        {"cut\xe7\x9b", "cut??"},               // a sequence cut short
        {"line\nbreak\r", "line?break?"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TerminalSafe(in), out) << in;
}

TEST(TerminalSafe, KeepsLineBreaksOnlyWhenAskedTo) {
    EXPECT_EQ(TerminalSafe("a\r\nb\n", true), "a\r\nb\n");
    EXPECT_EQ(TerminalSafe("a\r\nb\t", true), "a\r\nb?");
}

}  // namespace
}  // namespace qolt
