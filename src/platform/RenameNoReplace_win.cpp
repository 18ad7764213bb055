#include <windows.h>

#include <cerrno>

#include "RenameNoReplace.h"
#include "platform/WidePath_win.h"

namespace qolt {

// MoveFile's rule: without MOVEFILE_REPLACE_EXISTING a taken name is refused.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return EEXIST;
    SetErrnoFromLastError();
    return errno ? errno : EIO;
}

// Windows has no swap of two names in one step.
int ExchangePaths(const std::string&, const std::string&) {
    errno = ENOSYS;
    return ENOSYS;
}

}  // namespace qolt
