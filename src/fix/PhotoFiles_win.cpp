#include "PhotoFiles.h"

#include <windows.h>

#include <cerrno>

#include "platform/RenameNoReplace.h"
#include "platform/WidePath_win.h"

namespace qolt {

// The copy takes the new folder's inherited access rules; the original's own
// rules are not copied onto it.
int WriteNewFile(const std::string& folder, const std::string& name, const std::string& tempName,
                 std::string_view bytes, const std::string&) {
    const std::string temp = folder + "/" + tempName;
    const std::wstring widePath = WidePath(temp);
    HANDLE file = CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return errno;
    }
    int error = 0;
    while (!bytes.empty() && error == 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
            SetErrnoFromLastError();
            error = errno ? errno : EIO;
        } else {
            bytes.remove_prefix(written);
        }
    }
    if (!CloseHandle(file) && error == 0) {
        SetErrnoFromLastError();
        error = errno ? errno : EIO;
    }
    if (error == 0) error = RenameNoReplace(temp, folder + "/" + name);
    if (error != 0) DeleteFileW(widePath.c_str());
    return error;
}

}  // namespace qolt
