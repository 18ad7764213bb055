/*
 * Carries strings and error codes across the border between UTF-8 code and the Windows API. The
 * conversions go through Text.h, WidePath adds the long-path prefix where it is needed, and
 * SetErrnoFromLastError must run before another call changes the thread's last error.
 */
#include "WidePath_win.h"

#include <windows.h>

#include <cerrno>

#include "Text.h"

namespace qolt {

std::wstring ToWide(std::string_view utf8) {
    const std::u16string text = Utf8ToUtf16(utf8);
    // wchar_t is 16 bits on Windows, so the units are copied one for one.
    return std::wstring(text.begin(), text.end());
}

std::string FromWide(std::wstring_view wide) {
    const std::u16string text(wide.begin(), wide.end());
    return Utf16ToUtf8(text);
}

std::wstring WidePath(std::string_view utf8) {
    std::wstring path = ToWide(utf8);
    if (path.size() < MAX_PATH) return path;
    const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    const bool unc = path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') &&
                     (path[1] == L'\\' || path[1] == L'/');
    // The prefix works only on full paths, so a relative one stays as it is, however long.
    if (!drive && !unc) return path;
    // A prefixed path also passes the unc test and would otherwise get a second prefix.
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    // C:/a becomes \\?\C:\a, and //srv/share/a becomes \\?\UNC\srv\share\a, with substr dropping
    // the two leading separators.
    return drive ? L"\\\\?\\" + path : L"\\\\?\\UNC\\" + path.substr(2);
}

void SetErrnoFromLastError() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
            errno = EACCES;
            break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            errno = EBUSY;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            errno = EEXIST;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case 1295:  // ERROR_DISK_QUOTA_EXCEEDED (not in mingw's headers); no EDQUOT here
            errno = ENOSPC;
            break;
        case ERROR_DIRECTORY:
            errno = ENOTDIR;
            break;
        case ERROR_FILENAME_EXCED_RANGE:
            errno = ENAMETOOLONG;
            break;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            errno = ENOMEM;
            break;
        default:
            // Any code not listed is reported as a general input/output error.
            errno = EIO;
    }
}

}  // namespace qolt
