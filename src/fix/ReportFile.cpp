/*
 * Cleans the report's text and puts it on disk in one step: SaveReportFile writes the text to a
 * uniquely named temporary file in the target's folder, then renames that over the target. A
 * rename stays atomic only within one file system, hence the same folder.
 */
#include "ReportFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Path.h"
#include "platform/Text.h"

namespace qolt {
namespace {

// write may take fewer bytes than offered, so the rest is offered again; a call interrupted by a
// signal is repeated.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::string ReportFileText(std::string_view viewText) {
    return Utf16ToUtf8(Utf8ToUtf16(viewText));
}

std::string SaveReportFile(const std::string& path, std::string_view viewText) {
    const std::string text = ReportFileText(viewText);
    std::string dir = ExtractFileDir(path);
    if (dir.empty()) dir = "./";
    std::string temp = dir + ".photopack-report-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return "无法在该文件夹中保存报告";
    // mkostemp makes the file private; a report is for others to read too.
    fchmod(fd, 0644);
    // Synced before the rename, so that path does not come to name data still unwritten.
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return "保存报告失败";
    }
    return {};
}

}  // namespace qolt
