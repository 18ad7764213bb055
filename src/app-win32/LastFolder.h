#pragma once

#include <string>

namespace qolt {

// The last chosen folder, kept for the user in the registry as the value
// LastFolder of HKCU\<key>; empty when none was kept.
std::string LoadLastFolder(const std::wstring& key);
void SaveLastFolder(const std::wstring& key, const std::string& folder);

// The user's own folder (%USERPROFILE%); empty when the shell cannot name it.
std::string HomeFolder();

}  // namespace qolt
