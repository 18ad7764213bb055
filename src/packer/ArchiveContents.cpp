/*
 * Reads the text output of an archiver back into entries, from either a verified list or a listing
 * table. Both parsers split the output into lines, find where their part starts, and take each row
 * apart with NextField, which consumes the row from the left. They are strict: a malformed row
 * makes the whole result nullopt, so a caller never gets a partial list. Only the verified list
 * supplies a checksum; ParseListing leaves Crc untouched.
 */
#include "ArchiveContents.h"

#include <charconv>

namespace qolt {
namespace {

constexpr std::string_view VerifiedHead = "Verified entries: ";

// The views point into text, which must outlive them. "a\r\nb\n" gives "a", "b" and a final empty
// line, and empty text gives one empty line.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Succeeds only when the whole text is the number: "12x", "+5" and values too large for Number all
// fail.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value, int base = 10) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc{} && end == text.data() + text.size();
}

// Skips leading spaces but leaves the space after the field in rest. ParseListing relies on that
// to check the gap before a name.
std::string_view NextField(std::string_view& rest) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end);
    return field;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two digits make one byte, so "6162" gives "ab". Hex keeps a name with spaces or line breaks in a
// single field; capital digits are refused.
std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high << 4 | low);
    }
    return out;
}

// Accepts "---------- ---": ten dashes first, then only dashes and spaces.
bool IsRule(std::string_view line) {
    return line.size() >= 10 && line.find_first_not_of("- ") == std::string_view::npos &&
           line.substr(0, 10) == "----------";
}

}  // namespace

std::optional<std::vector<ArchivedEntry>> ParseVerifiedList(std::string_view output) {
    const std::vector<std::string_view> lines = Lines(output);
    // The list comes last; a name in an earlier line never starts a line of its own.
    size_t head = lines.size();
    for (size_t i = lines.size(); i-- > 0;) {
        if (lines[i].substr(0, VerifiedHead.size()) == VerifiedHead) {
            head = i;
            break;
        }
    }
    if (head == lines.size()) return std::nullopt;
    size_t count = 0;
    if (!ParseNumber(lines[head].substr(VerifiedHead.size()), count)) return std::nullopt;
    // Keeps the row index below within lines: with 8 lines and the head at index 4, 3 remain, so a
    // count of 4 is refused. Subtracting avoids the overflow that adding a huge count could cause.
    if (lines.size() - head - 1 < count) return std::nullopt;
    std::vector<ArchivedEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        std::string_view rest = lines[head + 1 + i];
        ArchivedEntry entry;
        const std::string_view kind = NextField(rest);
        if (kind == "F")
            entry.What = ArchivedEntry::Kind::File;
        else if (kind == "D")
            entry.What = ArchivedEntry::Kind::Directory;
        else if (kind == "L")
            entry.What = ArchivedEntry::Kind::Link;
        else
            return std::nullopt;
        uint32_t crc = 0;
        const std::string_view size = NextField(rest);
        const std::string_view crcText = NextField(rest);
        const std::optional<std::string> name = FromHex(NextField(rest));
        // The checksum must have all eight digits, and a fifth field rejects the row.
        if (!ParseNumber(size, entry.Size) || crcText.size() != 8 ||
            !ParseNumber(crcText, crc, 16) || !name || !NextField(rest).empty())
            return std::nullopt;
        entry.Crc = crc;
        entry.Name = *name;
        entries.push_back(std::move(entry));
    }
    // Anything after the list but blank lines is not ours.
    for (size_t i = head + 1 + count; i < lines.size(); ++i)
        if (!lines[i].empty()) return std::nullopt;
    return entries;
}

std::optional<std::vector<ArchivedEntry>> ParseListing(std::string_view output) {
    const std::vector<std::string_view> lines = Lines(output);
    size_t first = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (IsRule(lines[i])) {
            first = i;
            break;
        }
    }
    if (first == lines.size()) return std::nullopt;
    std::vector<ArchivedEntry> entries;
    for (size_t i = first + 1; i < lines.size(); ++i) {
        // RAR closes the table with a rule, ours with a blank line.
        if (IsRule(lines[i]) || lines[i].empty()) return entries;
        std::string_view rest = lines[i];
        ArchivedEntry entry;
        const std::string_view attributes = NextField(rest);
        const std::string_view size = NextField(rest);
        const std::string_view date = NextField(rest);
        const std::string_view time = NextField(rest);
        // What is left must be two spaces and at least one character of name.
        if (attributes.empty() || !ParseNumber(size, entry.Size) || date.empty() || time.empty() ||
            rest.size() < 3 || rest.substr(0, 2) != "  ")
            return std::nullopt;
        // Ours marks a folder "D"; RAR's attributes start with "d" or hold "D".
        const bool folder =
            attributes == "D" || attributes.front() == 'd' ||
            (attributes.size() > 1 && attributes.find('D') != std::string_view::npos);
        entry.What = folder ? ArchivedEntry::Kind::Directory : ArchivedEntry::Kind::File;
        // Exactly two spaces are removed, so a name's own leading or inner spaces survive: "   a
        // b" becomes " a b".
        entry.Name = std::string(rest.substr(2));
        entries.push_back(std::move(entry));
    }
    // The rows ran out before a closing rule or blank line, so the table counts as cut short.
    return std::nullopt;
}

}  // namespace qolt
