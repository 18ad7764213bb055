/*
 * Reads and writes the remembered folder, and asks the shell for the user's own; failures to read
 * give an empty string.
 */
#include "LastFolder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/WidePath_win.h"

namespace qolt {

std::string LoadLastFolder(const std::wstring& key) {
    wchar_t value[32768];
    DWORD size = sizeof value;
    // Size counts bytes, not characters. A value of another type or too long for the buffer counts
    // as none kept.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"LastFolder", RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return {};
    return FromWide(value);
}

void SaveLastFolder(const std::wstring& key, const std::string& folder) {
    const std::wstring value = ToWide(folder);
    // The byte count takes in the terminating null.
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"LastFolder", REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::string HomeFolder() {
    PWSTR folder = nullptr;
    std::string home;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DEFAULT, nullptr, &folder)) &&
        folder)
        home = FromWide(folder);
    // Due even when the call failed; null is allowed.
    CoTaskMemFree(folder);
    return home;
}

}  // namespace qolt
