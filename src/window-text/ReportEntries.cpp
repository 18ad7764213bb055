/*
 * Finds where each numbered entry of a report lies in the view's text, so that a position there
 * can be traced back to a file. It parses the session's own failure and warning blocks, after
 * checking that the view holds the same bytes at the offset WriteReport's layout gives. Parsing
 * stops at the first entry that does not match and keeps those before it. All offsets are UTF-8
 * bytes.
 */
#include "ReportEntries.h"

#include "platform/Text.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

// These texts are compared byte for byte, leading and trailing spaces included. If the check's
// wording changes without them, the entries are no longer found.
constexpr std::string_view FailHeader = "检查不通过：";
constexpr std::string_view WarnHeader = "检查警告：";
constexpr std::string_view FixedMessages[] = {
    "   文件必须为JPG、JPEG类型",
    "   文件为系统不能识别的类型",
    "   文件比例与系统需要求比例(宽*高：390*567)不符 ",
};
constexpr std::string_view SizeHead = "   文件大小";
constexpr std::string_view SizeTail = "KB,系统接受最大文件为1024KB";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the check's message that entry text ends with, leaving a name
// of at least one byte before it; 0 when it ends with none.
size_t MessageLength(std::string_view text) {
    for (std::string_view message : FixedMessages)
        if (text.size() > message.size() && text.ends_with(message)) return message.size();
    if (!text.ends_with(SizeTail)) return 0;
    // The size message holds a number, so it is matched from the back: the tail, then at least one
    // digit, then the head. For a size of 2048 this steps back over four digits.
    size_t digits = text.size() - SizeTail.size();
    while (digits > 0 && IsDigit(text[digits - 1])) --digits;
    if (digits == text.size() - SizeTail.size()) return 0;
    const std::string_view head = text.substr(0, digits);
    if (head.size() <= SizeHead.size() || !head.ends_with(SizeHead)) return 0;
    return text.size() - (digits - SizeHead.size());
}

std::string Marker(int number) {
    return "\r\n" + std::to_string(number) + ") ";
}

void AddBlock(std::vector<ReportEntry>& entries, bool failure, int32_t count,
              std::string_view block, size_t base, std::string_view viewText) {
    const std::string_view header = failure ? FailHeader : WarnHeader;
    if (count <= 0 || !block.starts_with(header)) return;
    // The length is tested first, as substr throws when base lies past the end of the text.
    if (viewText.size() < base + block.size() || viewText.substr(base, block.size()) != block)
        return;
    size_t pos = header.size();
    for (int number = 1; number <= count; ++number) {
        const std::string marker = Marker(number);
        if (block.substr(pos, marker.size()) != marker) return;
        const size_t nameStart = pos + marker.size();
        size_t end = std::string_view::npos;
        size_t messageLength = 0;
        // The last entry has no next number to look for, so it takes the rest of the block.
        if (number == count) {
            end = block.size();
            messageLength = MessageLength(block.substr(nameStart));
        } else {
            const std::string next = Marker(number + 1);
            // A name may itself contain a line break and "2) ". Such a place is passed over unless
            // a check message stands right before it, and the search goes on one byte later.
            for (size_t at = block.find(next, nameStart); at != std::string_view::npos;
                 at = block.find(next, at + 1)) {
                messageLength = MessageLength(block.substr(nameStart, at - nameStart));
                if (messageLength > 0) {
                    end = at;
                    break;
                }
            }
        }
        if (end == std::string_view::npos || messageLength == 0) return;
        ReportEntry entry;
        entry.Failure = failure;
        entry.Number = number;
        entry.Name = std::string(block.substr(nameStart, end - messageLength - nameStart));
        // With base 0 the first failure entry starts at 20: 18 bytes of header and 2 of line
        // break. Its name follows at 23, after "1) ".
        entry.Start = base + pos + 2;  // after the line break
        entry.Length = end - (pos + 2);
        entries.push_back(std::move(entry));
        // The next round expects its marker, line break included, exactly here.
        pos = end;
    }
}

}  // namespace

std::vector<ReportEntry> ReportEntries(const CheckSession& session, std::string_view viewText) {
    std::vector<ReportEntry> entries;
    const std::string failText = Utf16ToUtf8(session.FailText);
    const std::string warnText = Utf16ToUtf8(session.WarnText);
    AddBlock(entries, true, session.FailCount, failText, 0, viewText);
    // As WriteReport lays them out: the failure block (or an empty line), its
    // separator, then the warning block.
    size_t warnBase = failText.size() + 2;
    // Each added 2 is the CR LF that ends a line. Without failures and with an empty block the
    // warnings start at 2.
    if (session.FailCount != 0) warnBase += ReportSeparator.size() + 2;
    AddBlock(entries, false, session.WarnCount, warnText, warnBase, viewText);
    return entries;
}

const ReportEntry* EntryAt(const std::vector<ReportEntry>& entries, size_t offset) {
    // The inclusive end cannot claim a neighbour's first byte, as a line break of two bytes lies
    // between entries of a block.
    for (const ReportEntry& entry : entries)
        if (offset >= entry.Start && offset <= entry.Start + entry.Length) return &entry;
    return nullptr;
}

}  // namespace qolt
