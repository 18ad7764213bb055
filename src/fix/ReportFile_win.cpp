/*
 * Cleans the report's text and saves it through a hidden temporary file beside the target, which
 * is moved over the target only once its bytes are flushed and its handle closed. A failure after
 * the temporary file is created deletes it and leaves the target alone.
 */
#include "ReportFile.h"

#include <windows.h>

#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/WidePath_win.h"

namespace qolt {

std::string ReportFileText(std::string_view viewText) {
    return Utf16ToUtf8(Utf8ToUtf16(viewText));
}

std::string SaveReportFile(const std::string& path, std::string_view viewText) {
    const std::string text = ReportFileText(viewText);
    const std::wstring target = WidePath(path);
    // Beside the report, so that the final move stays on one volume.
    const std::wstring temp = WidePath(path + ".photopack-part");
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "无法在该文件夹中保存报告";
    DWORD written = 0;
    // WriteFile counts in 32 bits, so a longer text is refused before the cast could cut its size.
    const bool wrote =
        text.size() <= MAXDWORD &&
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size() && FlushFileBuffers(file);
    // The file was opened without sharing, so it could be neither moved nor deleted while this
    // handle is open.
    const bool closed = CloseHandle(file) != 0;
    // The temporary file's attributes are not the report's.
    if (!wrote || !closed || !SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL) ||
        !MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return "保存报告失败";
    }
    return {};
}

}  // namespace qolt
