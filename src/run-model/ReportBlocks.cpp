#include "ReportBlocks.h"

#include "platform/Text.h"

namespace qolt {
namespace {

constexpr std::string_view LineBreak = "\r\n";

void AppendReason(std::string& out, const CheckEntry& entry) {
    switch (entry.Reason) {
        case CheckReason::None:
            return;
        case CheckReason::WrongType:
            out += "   文件必须为JPG、JPEG类型";
            return;
        case CheckReason::Unrecognised:
            out += "   文件为系统不能识别的类型";
            return;
        case CheckReason::TooLarge:
            // Kilobytes with the remainder dropped, plus one: 1048577 bytes show 1025.
            out += "   文件大小";
            out += std::to_string(entry.Size.value_or(0) / 1024 + 1);
            out += "KB,系统接受最大文件为1024KB";
            return;
        case CheckReason::Incomplete:
            out += "   文件不完整（照片数据被截断）";
            return;
        case CheckReason::OffProportion:
            out += "   文件比例与系统需要求比例(宽*高：390*567)不符 ";
            return;
    }
}

// Each maximal run of bytes that is not UTF-8 becomes one U+FFFD, exactly as
// a conversion to UTF-16 and back makes it.
void AppendShownName(std::string& out, std::string_view name) {
    for (size_t at = 0; at < name.size();) {
        const Utf8Step step = DecodeUtf8(name, at);
        if (step.Valid)
            out.append(name, at, step.Length);
        else
            AppendUtf8(out, step.CodePoint);
        at += step.Length;
    }
}

void AppendEntry(std::string& out, const CheckEntry& entry, int32_t number) {
    out += std::to_string(number);
    out += ") ";
    AppendShownName(out, entry.Name);
    AppendReason(out, entry);
}

}  // namespace

std::string ReasonText(const CheckEntry& entry) {
    std::string text;
    AppendReason(text, entry);
    return text;
}

std::string ShownName(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    AppendShownName(shown, name);
    return shown;
}

std::string EntryText(const CheckEntry& entry, int32_t number) {
    std::string text;
    AppendEntry(text, entry, number);
    return text;
}

std::string BlockText(const CheckSession& session, CheckVerdict verdict,
                      const EntryPlaced& placed) {
    // Measured first, so that a block of many entries is made at its size in
    // one allocation, never doubled on the way.
    std::string line;
    size_t size = 0;
    int32_t count = 0;
    for (const CheckEntry& entry : session.Entries) {
        if (entry.Verdict != verdict) continue;
        line.clear();
        AppendEntry(line, entry, ++count);
        size += LineBreak.size() + line.size();
    }
    if (count == 0) return {};
    const std::string_view header = verdict == CheckVerdict::Failed ? FailureHeader : WarningHeader;
    std::string block;
    block.reserve(header.size() + size);
    block += header;
    int32_t number = 0;
    for (const CheckEntry& entry : session.Entries) {
        if (entry.Verdict != verdict) continue;
        block += LineBreak;
        const size_t start = block.size();
        AppendEntry(block, entry, ++number);
        if (placed) placed(entry, number, start, block.size() - start);
    }
    return block;
}

}  // namespace qolt
