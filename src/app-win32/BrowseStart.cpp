/*
 * Finds the folder where browsing starts and keeps the last choice in the registry.
 * BrowseStartFolder climbs from the last choice with ParentFolder, which uses RootLength to stop
 * at a drive or share.
 */
#include "BrowseStart.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/WidePath_win.h"

namespace qolt {
namespace {

// Where the path's root ends: after "C:\", or after "\\server\share\".
size_t RootLength(const std::string& path) {
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return 3;
    if (path.rfind("\\\\", 0) == 0) {
        const size_t server = path.find('\\', 2);
        if (server == std::string::npos) return path.size();
        // For "\\srv\share\a" the server ends at 5 and the share at 11, so the root is 12
        // characters long.
        const size_t share = path.find('\\', server + 1);
        return share == std::string::npos ? path.size() : share + 1;
    }
    return 0;
}

}  // namespace

std::string ParentFolder(const std::string& path) {
    const size_t root = RootLength(path);
    std::string trimmed = path;
    while (trimmed.size() > root && trimmed.back() == '\\') trimmed.pop_back();
    if (trimmed.size() <= root) return {};
    const size_t delimiter = trimmed.rfind('\\');
    if (delimiter == std::string::npos || delimiter + 1 < root) return {};
    // The root keeps its backslash: "C:\a" gives "C:\", as plain "C:" would mean the drive's
    // current folder.
    if (delimiter + 1 == root) return trimmed.substr(0, root);
    return trimmed.substr(0, delimiter);
}

std::string BrowseStartFolder(const std::string& lastChosen, const std::string& home,
                              const std::function<bool(const std::string&)>& isFolder) {
    if (RootLength(lastChosen) == 0) return home;
    // Ends because each parent is shorter than the last and a root's parent is empty.
    for (std::string parent = ParentFolder(lastChosen); !parent.empty();
         parent = ParentFolder(parent))
        if (isFolder(parent)) return parent;
    return home;
}

std::string LoadLastFolder(const std::wstring& key) {
    wchar_t value[32768];
    DWORD size = sizeof value;
    // A missing value, another type or a text too long for the buffer all count as nothing kept.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"LastFolder", RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return {};
    return FromWide(value);
}

void SaveLastFolder(const std::wstring& key, const std::string& folder) {
    const std::wstring value = ToWide(folder);
    // The size is in bytes and includes the terminating null.
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"LastFolder", REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::string HomeFolder() {
    PWSTR folder = nullptr;
    std::string home;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DEFAULT, nullptr, &folder)) &&
        folder)
        home = FromWide(folder);
    // Needed even when the call failed; null is allowed.
    CoTaskMemFree(folder);
    return home;
}

}  // namespace qolt
