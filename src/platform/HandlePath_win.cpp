#include <windows.h>

#include <io.h>

#include <vector>

#include "WidePath_win.h"

namespace qolt {

std::wstring HandlePath(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return {};
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(n + 1);
    }
}

std::wstring ChildPath(int dirFd, const std::string& name) {
    std::wstring path = HandlePath(dirFd);
    if (path.empty()) return path;
    if (path.back() != L'\\') path += L'\\';
    return path + ToWide(name);
}

}  // namespace qolt
