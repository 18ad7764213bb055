#include <windows.h>

#include <cerrno>

#include "RenameNoReplace.h"
#include "SharingRetry_win.h"
#include "platform/WidePath_win.h"

namespace qolt {

// MoveFile's rule: without MOVEFILE_REPLACE_EXISTING a taken name is refused.
// A file a scanner holds for a moment is waited for; held longer, it is EBUSY.
int RenameNoReplace(const std::string& from, const std::string& to) {
    return RenameNoReplace(from, to, {});
}

int RenameNoReplace(const std::string& from, const std::string& to,
                    const std::function<bool()>& keepWaiting) {
    const std::wstring source = WidePath(from);
    const std::wstring target = WidePath(to);
    if (RetryWhileShared(
            [&] { return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH); },
            keepWaiting))
        return 0;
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
