#include "FolderOpening.h"

#include <shellapi.h>

#include "platform/WidePath_win.h"

namespace qolt {

DWORD OpenFolderInExplorer(const std::string& folder) {
    const std::wstring path = ToWide(folder);
    SHELLEXECUTEINFOW open{};
    open.cbSize = sizeof open;
    // The reason comes back to the window, which says it in Chinese; no box of the shell's.
    open.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    open.lpVerb = L"open";
    open.lpFile = path.c_str();
    open.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&open)) return 0;
    const DWORD error = GetLastError();
    return error != 0 ? error : ERROR_NO_ASSOCIATION;
}

FolderNotOpened FolderNotOpenedOf(DWORD error, bool folderExists) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            if (!folderExists) return {FolderOpenFailure::FolderGone, error};
            return {FolderOpenFailure::NoProgram, error};
        case ERROR_NO_ASSOCIATION:
        case ERROR_DLL_NOT_FOUND:
        case ERROR_DDE_FAIL:
            return {FolderOpenFailure::NoProgram, error};
        case ERROR_ACCESS_DENIED:
            return {FolderOpenFailure::AccessDenied, error};
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_NETNAME_DELETED:
        case ERROR_NO_NET_OR_BAD_PATH:
        case ERROR_NETWORK_UNREACHABLE:
        case ERROR_HOST_UNREACHABLE:
            return {FolderOpenFailure::Unreachable, error};
        default:
            // A folder gone is gone, whatever else the shell met on its way.
            if (!folderExists) return {FolderOpenFailure::FolderGone, error};
            return {FolderOpenFailure::Other, error};
    }
}

}  // namespace qolt
