#include "ReportBlocks.h"

#include "platform/Text.h"

namespace qolt {

std::string ReasonText(const CheckEntry& entry) {
    switch (entry.Reason) {
        case CheckReason::None:
            return {};
        case CheckReason::WrongType:
            return "   文件必须为JPG、JPEG类型";
        case CheckReason::Unrecognised:
            return "   文件为系统不能识别的类型";
        case CheckReason::TooLarge:
            // Kilobytes with the remainder dropped, plus one: 1048577 bytes show 1025.
            return "   文件大小" + std::to_string(entry.Size.value_or(0) / 1024 + 1) +
                   "KB,系统接受最大文件为1024KB";
        case CheckReason::Incomplete:
            return "   文件不完整（照片数据被截断）";
        case CheckReason::OffProportion:
            return "   文件比例与系统需要求比例(宽*高：390*567)不符 ";
    }
    return {};
}

std::string ShownName(std::string_view name) {
    return Utf16ToUtf8(Utf8ToUtf16(name));
}

std::string EntryText(const CheckEntry& entry, int32_t number) {
    return std::to_string(number) + ") " + ShownName(entry.Name) + ReasonText(entry);
}

std::string BlockText(const CheckSession& session, CheckVerdict verdict,
                      const EntryPlaced& placed) {
    std::string block;
    int32_t number = 0;
    for (const CheckEntry& entry : session.Entries) {
        if (entry.Verdict != verdict) continue;
        if (number == 0) block = verdict == CheckVerdict::Failed ? FailureHeader : WarningHeader;
        block += "\r\n";
        const size_t start = block.size();
        block += EntryText(entry, ++number);
        if (placed) placed(entry, number, start, block.size() - start);
    }
    return block;
}

}  // namespace qolt
