#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qolt {

// Set to "1" in the test run's environment: our unrar then ends a test that
// found nothing wrong with one line per entry telling what it verified.
inline constexpr std::string_view VerifiedListVariable = "QOLT_UNRAR_VERIFIED_LIST";

// One entry of the tested archive as the tester reported it.
struct ArchivedEntry {
    enum class Kind { File, Directory, Link };
    Kind What = Kind::File;
    std::string Name;  // as stored (UTF-8)
    uint64_t Size = 0;
    std::optional<uint32_t> Crc;  // of the decrypted data; none from a plain listing
};

// The verified list in a test's output ("Verified entries: N", then N lines
// "F|D|L <size> <crc as 8 hex digits> <name as hex>"); none when the output
// holds no such list or it is malformed.
[[nodiscard]] std::optional<std::vector<ArchivedEntry>> ParseVerifiedList(std::string_view output);

// The entries of an "unrar l" listing, ours or RAR's: the lines after the
// rule of dashes under the column heads, up to the next rule or blank line, each "<attributes>
// <size> <date> <time>  <name>"; none when there is no such table. A name that a console listing
// shows changed (a control character as "?") no longer matches its file.
[[nodiscard]] std::optional<std::vector<ArchivedEntry>> ParseListing(std::string_view output);

}  // namespace qolt
