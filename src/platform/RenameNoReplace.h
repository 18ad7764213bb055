#pragma once

#include <functional>
#include <string>

namespace qolt {

// Renames from to to, never replacing an existing to. Returns 0 on success,
// otherwise the errno of the failure (EEXIST when to is taken), which errno
// also holds then.
[[nodiscard]] int RenameNoReplace(const std::string& from, const std::string& to);

// The same, asking keepWaiting before each wait for another program that holds
// from open (Windows waits out a sharing violation); false gives up, and the
// rename fails as it did last. Where renames never wait, keepWaiting is not asked.
[[nodiscard]] int RenameNoReplace(const std::string& from, const std::string& to,
                                  const std::function<bool()>& keepWaiting);

// Swaps two existing paths in one step (renameat2 RENAME_EXCHANGE): each name
// always exists. Returns 0, or the errno of the failure; ENOSYS where the
// system or the file system cannot do it (then nothing has changed).
[[nodiscard]] int ExchangePaths(const std::string& a, const std::string& b);

// The same for two names in the open directory dirFd.
[[nodiscard]] int RenameNoReplaceAt(int dirFd, const std::string& from, const std::string& to);

}  // namespace qolt
