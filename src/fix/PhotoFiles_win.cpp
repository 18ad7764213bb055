#include "PhotoFiles.h"

#include <windows.h>

#include <cerrno>

#include "platform/PrivateSecurity_win.h"
#include "platform/RenameNoReplace.h"
#include "platform/WidePath_win.h"

namespace qolt {

// The copy is the user's and SYSTEM's alone, set on the file itself and not only
// inherited from the new folder, so that a later change to the folder's rules
// does not open it. The original's own rules are not copied onto it.
int WriteNewFile(const std::string& folder, const std::string& name, const std::string& tempName,
                 std::string_view bytes, const std::string&) {
    PrivateSecurity security(PrivateSecurity::Object::File);
    if (!security.IsValid()) return EACCES;
    const std::string temp = folder + "/" + tempName;
    const std::wstring widePath = WidePath(temp);
    HANDLE file = CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, security.Attributes(), CREATE_NEW,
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
