#include "WindowRunLog.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

#include "log/qoltLogger.h"
#include "platform/PrivateSecurity_win.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

OwnedHandle Owned(HANDLE handle) {
    return OwnedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// The object itself, never what a link or junction points to; only of the kind
// asked for, on a disk.
OwnedHandle OpenExisting(const std::wstring& path, bool directory, DWORD disposition,
                         SECURITY_ATTRIBUTES* security) {
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT |
                        (directory ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL);
    // No sharing of deletion: the object cannot be renamed or swapped while held.
    OwnedHandle handle = Owned(
        CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, security, disposition, flags, nullptr));
    if (!handle) return handle;
    // Asked of the handle and of the name: wine tells a link by its name only.
    const DWORD named = GetFileAttributesW(path.c_str());
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle.get(), &info) ||
        ((info.dwFileAttributes | named) & FILE_ATTRIBUTE_REPARSE_POINT) ||
        ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != directory)
        handle.reset();
    return handle;
}

}  // namespace

std::string WindowRunLogPath() {
    PWSTR folder = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder)) ||
        !folder) {
        CoTaskMemFree(folder);
        return {};
    }
    std::string path = FromWide(folder);
    CoTaskMemFree(folder);
    if (path.empty()) return {};
    if (path.back() != '\\') path += '\\';
    return path + "photopack\\qolt.log";
}

bool OpenWindowRunLog(TqoltLogger& log, const std::string& path) {
    const size_t delimiter = path.rfind('\\');
    if (delimiter == std::string::npos || delimiter == 0 || delimiter + 1 == path.size())
        return false;
    // The user's and SYSTEM's alone, the rotated logs too (the folder passes its entries on).
    PrivateSecurity folderSecurity(PrivateSecurity::Object::Folder);
    PrivateSecurity fileSecurity(PrivateSecurity::Object::File);
    if (!folderSecurity.IsValid() || !fileSecurity.IsValid()) return false;

    const std::wstring folderPath = WidePath(path.substr(0, delimiter));
    const bool madeFolder = CreateDirectoryW(folderPath.c_str(), folderSecurity.Attributes()) != 0;
    if (!madeFolder && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    // Held until the log is open, so the folder checked is the folder logged into.
    const OwnedHandle folder = OpenExisting(folderPath, true, OPEN_EXISTING, nullptr);
    if (!folder || (!madeFolder && !folderSecurity.ApplyTo(folder.get()))) return false;

    const std::wstring filePath = WidePath(path);
    OwnedHandle file = OpenExisting(filePath, false, CREATE_NEW, fileSecurity.Attributes());
    if (!file) {
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
        file = OpenExisting(filePath, false, OPEN_EXISTING, nullptr);
        if (!file || !fileSecurity.ApplyTo(file.get())) return false;
    }
    file.reset();

    log.Config().LogFileName = path;
    return log.Open();
}

}  // namespace qolt
