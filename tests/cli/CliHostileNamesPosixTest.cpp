// The hostile names only a POSIX file system can hold: control characters and
// bytes that are not UTF-8.

#include "CliHostileNames.h"

namespace qolt::test {

INSTANTIATE_TEST_SUITE_P(
    PosixNames, CliHostileNames,
    ::testing::Values(NameCase{"ScreenClearAndTitle", "a\x1b[2J\x1b[H\x1b]0;pwned\a",
                               "a?[2J?[H?]0;pwned?"},
                      NameCase{"ClipboardWrite", "\x1b]52;c;cHduZWQ=\a", "?]52;c;cHduZWQ=?"},
                      NameCase{"EightBitCsi",
                               "x\x9b"
                               "31m",
                               "x?31m",
                               "x\xef\xbf\xbd"
                               "31m"},
                      NameCase{"CarriageReturnDeleteTab",
                               "a\rb\x7f"
                               "c\td",
                               "a?b?c?d"},
                      NameCase{"LineFeed", "a\nb", "a?b"}),
    [](const auto& info) { return std::string(info.param.Label); });

}  // namespace qolt::test
