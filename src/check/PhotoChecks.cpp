#include "PhotoChecks.h"

#include "ReadJpegHeader.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace qolt {
namespace {

constexpr char16_t FailHeader[] = u"检查不通过：";
constexpr char16_t WarnHeader[] = u"检查警告：";
constexpr char16_t WrongTypeMessage[] = u"   文件必须为JPG、JPEG类型";
constexpr char16_t UnreadableMessage[] = u"   文件为系统不能识别的类型";
constexpr char16_t SizeMessageHead[] = u"   文件大小";
constexpr char16_t SizeMessageTail[] = u"KB,系统接受最大文件为1024KB";
constexpr char16_t ProportionMessage[] = u"   文件比例与系统需要求比例(宽*高：390*567)不符 ";

void AppendEntry(std::u16string& block, int32_t count, const char16_t* header,
                 const std::string& path, std::u16string_view message) {
    if (count == 0) block = header;
    block += u"\r\n";
    block += Utf8ToUtf16(std::to_string(static_cast<int64_t>(count) + 1));
    block += u") ";
    block += Utf8ToUtf16(ExtractFileName(path));
    block += message;
}

void AppendFailure(CheckSession& s, const std::string& path, std::u16string_view message) {
    AppendEntry(s.FailText, s.FailCount, FailHeader, path, message);
}

// The extension runs from the last dot to the end, unless a delimiter follows that dot.
std::string UpperExtension(const std::string& path) {
    const auto pos = path.find_last_of(std::string{'.', PathDelim});
    if (pos == std::string::npos || path[pos] != '.') return {};
    return AsciiUpper(std::string_view(path).substr(pos));
}

}  // namespace

bool CheckTypeReadable(CheckSession& session, const std::string& path) {
    const std::string extension = UpperExtension(path);
    if (extension != ".JPG" && extension != ".JPEG") {
        AppendFailure(session, path, WrongTypeMessage);
        return false;
    }
    const auto size = ReadJpegHeader(path);
    if (!size || size->Width == 0) {
        AppendFailure(session, path, UnreadableMessage);
        return false;
    }
    return true;
}

bool CheckFileSize(CheckSession& session, const std::string& path) {
    const auto bytes = FileSize(path);
    // A file that vanished since the type check is left to the later steps.
    if (!bytes || *bytes <= MaxPhotoBytes) return true;
    std::u16string message = SizeMessageHead;
    message += Utf8ToUtf16(std::to_string(*bytes / 1024 + 1));
    message += SizeMessageTail;
    AppendFailure(session, path, message);
    return false;
}

bool CheckProportion(CheckSession& session, const std::string& path) {
    const auto size = ReadJpegHeader(path);
    if (!size || size->Width == 0) return true;
    // The height this photo would have at a width of 390; frame sizes stay
    // below 65536, so the product never overflows.
    const int64_t scaledHeight = int64_t{size->Height} * 390 / size->Width;
    if (scaledHeight >= 558 && scaledHeight <= 577) return true;
    AppendEntry(session.WarnText, session.WarnCount, WarnHeader, path, ProportionMessage);
    return false;
}

void ClassifyPhoto(CheckSession& session, const std::string& path) {
    if (!CheckTypeReadable(session, path) || !CheckFileSize(session, path)) {
        ++session.FailCount;
        return;
    }
    if (CheckProportion(session, path)) {
        ++session.PassCount;
    } else {
        ++session.WarnCount;
    }
}

}  // namespace qolt
