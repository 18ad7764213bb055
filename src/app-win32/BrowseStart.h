#pragma once

#include <functional>
#include <string>

namespace qolt {

// The folder that holds path's last part, Windows style: "C:\a" for "C:\a\b"
// and "C:\a\b\", "C:\" for "C:\a"; a root ("C:\", "\\server\share") has none
// and gives an empty text, as does a path without a delimiter.
std::string ParentFolder(const std::string& path);

// Where 浏览 opens: the parent of the last chosen folder, or the nearest folder
// above it that still exists; home when nothing was chosen before or none of
// those is left.
std::string BrowseStartFolder(const std::string& lastChosen, const std::string& home,
                              const std::function<bool(const std::string&)>& isFolder);

// The last chosen folder, kept for the user in the registry as the value
// LastFolder of HKCU\<key>; empty when none was kept.
std::string LoadLastFolder(const std::wstring& key);
void SaveLastFolder(const std::wstring& key, const std::string& folder);

// The user's own folder (%USERPROFILE%); empty when the shell cannot name it.
std::string HomeFolder();

}  // namespace qolt
