#include <windows.h>

#include <io.h>
#include <winternl.h>

#include <vector>

#include "WidePath_win.h"

namespace qolt {
namespace {

// The object manager's own name of the handle's file, as a path for the "W" calls:
// "\??\C:\..." becomes "\\?\C:\...", a volume's device name is reached through
// \\?\GLOBALROOT. Wine's GetFinalPathNameByHandleW gives up on names beyond MAX_PATH;
// this one has no such limit.
std::wstring ObjectNamePath(HANDLE handle) {
    std::vector<unsigned char> buffer(sizeof(OBJECT_NAME_INFORMATION) + 1024);
    for (int attempt = 0; attempt < 4; ++attempt) {
        ULONG needed = 0;
        const NTSTATUS status = NtQueryObject(handle, ObjectNameInformation, buffer.data(),
                                              static_cast<ULONG>(buffer.size()), &needed);
        if (status >= 0) {
            const auto* info = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
            const std::wstring name(info->Name.Buffer, info->Name.Length / sizeof(wchar_t));
            if (name.rfind(L"\\??\\", 0) == 0) return L"\\\\?\\" + name.substr(4);
            if (name.rfind(L"\\Device\\", 0) == 0) return L"\\\\?\\GLOBALROOT" + name;
            return {};
        }
        if (needed <= buffer.size()) needed = static_cast<ULONG>(buffer.size() * 4);
        buffer.resize(needed);
    }
    return {};
}

}  // namespace

std::wstring HandlePath(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return {};
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (n == 0) return ObjectNamePath(handle);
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
