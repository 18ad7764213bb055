/*
 * Checks how text is made fit for a terminal: control characters, certain direction controls and
 * broken bytes turn into question marks while ordinary text passes. The rules given with a call
 * loosen or tighten this for marks, line breaks and stray high bytes.
 */
#include <gtest/gtest.h>

#include "platform/TerminalText.h"

namespace qolt {
namespace {

using Breaks = TerminalRules::Breaks;

TEST(TerminalSafe, ReplacesEveryControlAndBrokenByteWithAQuestionMark) {
    const std::pair<std::string, std::string> cases[] = {
        {"相片01.jpg", "相片01.jpg"},
        {"a\x1b[31mred", "a?[31mred"},  // ESC, a C0 control
        {"a\x07"
         "b\x7f",
         "a?b?"},  // BEL and DEL
        {"a\xc2\x9b"
         "1m",
         "a?1m"},                                          // U+009B, the C1 CSI
        {"a\xe2\x80\xaegpj.exe", "a?gpj.exe"},             // U+202E right-to-left override
        {"\xe2\x81\xa6x\xe2\x81\xa9", "?x?"},              // U+2066 .. U+2069 isolates
        {"\xd8\x9c\xe2\x80\x8f", "\xd8\x9c\xe2\x80\x8f"},  // U+061C and U+200F marks
        {"bad\xff\xfe", "bad??"},                          // not UTF-8
        {"\xc0\xaf", "??"},                                // an overlong "/"
        {"\xed\xa0\x80", "???"},                           // a surrogate
        {"cut\xe7\x9b", "cut??"},                          // a sequence cut short
        {"line\nbreak\r", "line?break?"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TerminalSafe(in), out) << in;
}

TEST(TerminalSafe, EachCallersRuleChangesOnlyWhatItNames) {
    struct Case {
        const char* What;
        TerminalRules Rules;
        std::string In, Out;
    };
    // With CrLfAsLf only the pair survives: in "c\r\r\n" the first CR becomes "?" and the rest one
    // LF, and a lone LF becomes "?" too. Stray bytes 0x80 to 0x9F, such as 0x9B, are replaced even
    // when high bytes are kept.
    const Case cases[] = {
        {"marks",
         {.ReplaceMarks = true},
         "a\xd8\x9c"
         "b\xe2\x80\x8e"
         "c\xe2\x80\x8f\x1b",
         "a?b?c??"},
        {"line breaks kept", {.LineBreaks = Breaks::Kept}, "a\r\nb\n\r\t", "a\r\nb\n\r?"},
        {"CR LF as LF", {.LineBreaks = Breaks::CrLfAsLf}, "a\r\nb\nc\r\r\n", "a\nb?c?\n"},
        {"stray high bytes",
         {.KeepStrayHighBytes = true},
         "x\x9b"
         "2Jy\x80z\xff\xfe\xa0\xc2",
         "x?2Jy?z\xff\xfe\xa0\xc2"},
        {"stray high bytes, controls still replaced",
         {.KeepStrayHighBytes = true},
         "\xc2\x85\x1b\xe2\x80\xae",
         "???"},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalSafe(c.In, c.Rules), c.Out) << c.What;
}

TEST(TerminalSafe, PiecesKnowTheOffsetTheyCameFrom) {
    std::string seen;
    ForEachSafePiece("a\r\n\xe8\x80\x83\x07", {.LineBreaks = Breaks::CrLfAsLf},
                     [&](size_t offset, std::string_view piece) {
                         seen += std::to_string(offset) + ":" + std::string(piece) + " ";
                     });
    // Offsets count bytes of the input, not of the output: CR LF shrinks to one byte at 1, yet the
    // next piece starts at 3, and its three bytes put the BEL at 6.
    EXPECT_EQ(seen, "0:a 1:\n 3:考 6:? ");
}

}  // namespace
}  // namespace qolt
