/*
 * Checks FormatLogMessage with tables of formats, arguments and expected results. The first table
 * covers accepted directives, the second covers formats that must raise LogFormatError because
 * they do not fit their arguments. The remaining tests check the error's base class and message,
 * and the braced argument list that callers write with mixed types.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <string>

#include "log/LogFormat.h"

namespace qolt {
namespace {

TEST(LogFormat, AppliesDirectives) {
    struct Case {
        const char* format;
        LogArgs args;
        std::string out;
    };
    // Hexadecimal is upper case and as wide as the argument's type: -1 gives eight digits as an
    // int and sixteen as a long long. Precision counts digits without the sign, so -5 under %4.4d
    // becomes -0005. For text it counts bytes: each of these Chinese characters takes three in
    // UTF-8, so %.4s keeps one character and %.6s keeps two.
    const Case cases[] = {
        {"plain text", {}, "plain text"},
        {"[%s]", {"检查"}, "[检查]"},
        {"%s=%d", {std::string("code"), -42}, "code=-42"},
        {"%d", {INT_MIN}, "-2147483648"},
        {"%d", {LLONG_MIN}, "-9223372036854775808"},
        {"%d", {4294967295u}, "4294967295"},
        {"%4.4x", {420}, "01A4"},
        {"%4.4x", {0x12345}, "12345"},
        {"%4.4x", {0}, "0000"},
        {"%4.4x", {static_cast<uint32_t>(300)}, "012C"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%x", {-1LL}, "FFFFFFFFFFFFFFFF"},
        {"%4.4d", {-5}, "-0005"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%.2s", {"abcdef"}, "ab"},
        {"%.4s", {"考生照片"}, "考"},  // never half a character
        {"%.6s", {"考生照片"}, "考生"},
        {"%.1s", {"考"}, ""},
        {"100%%", {}, "100%"},
        {"%%%d%%", {7}, "%7%"},
        {"%s", {""}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatLogMessage(c.format, c.args), c.out) << c.format;
}

TEST(LogFormat, RaisesWhenFormatDoesNotFitArguments) {
    struct Case {
        const char* format;
        LogArgs args;
    };
    // Arguments must match the directives in number and in kind; neither surplus arguments nor a
    // number given to %s is tolerated.
    const Case cases[] = {
        {"%s", {}},            // too few
        {"%s %s", {"a"}},      // too few
        {"plain", {"extra"}},  // too many
        {"%d", {1, 2}},        // too many
        {"%d", {"text"}},      // number directive given text
        {"%4.4x", {"text"}},   // hex directive given text
        {"%s", {42}},          // text directive given a number
        {"%q", {1}},           // unknown directive
        {"%f", {1}},           // unknown directive
        {"50%", {}},           // directive cut off
        {"%4.", {1}},          // directive cut off
        {"%999999999d", {1}},  // width out of range
    };
    for (const auto& c : cases)
        EXPECT_THROW(FormatLogMessage(c.format, c.args), LogFormatError) << c.format;
}

TEST(LogFormat, ErrorIsARuntimeErrorNamingTheFormat) {
    // Caught by hand, not with EXPECT_THROW, so that the message can be read. An error not derived
    // from std::runtime_error would pass this handler and fail the test.
    try {
        FormatLogMessage("Code:[%d]", {"x"});
        FAIL() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Code:[%d]"), std::string::npos) << e.what();
    }
}

TEST(LogFormat, AcceptsTheCallersBraceForm) {
    const std::string maskedLine = "rar a -hp*************** x.uif";
    const int exitCode = 10;
    const std::string lastOutput = "No files";
    // One braced list mixes strings and an int, each converted to a log argument on its own.
    EXPECT_EQ(FormatLogMessage("TQoltCompress.Rar Command:[%s], ExitCode:[%d], RarMsg:[%s]",
                               {maskedLine, exitCode, lastOutput}),
              "TQoltCompress.Rar Command:[rar a -hp*************** x.uif], ExitCode:[10], "
              "RarMsg:[No files]");
    const std::string_view view = "view";
    // long is 64 bits on Linux and 32 on Windows: its largest value either way.
    const long big = std::numeric_limits<long>::max();
    const unsigned long size = 5;
    // A string_view, a long and an unsigned long are accepted too, and %d prints the large value
    // without cutting it to an int.
    EXPECT_EQ(FormatLogMessage("%s %d %d", {view, big, size}),
              "view " + std::to_string(big) + " 5");
}

}  // namespace
}  // namespace qolt
