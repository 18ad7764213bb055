#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qolt::test {

// Variables to set (a value) or remove (none) for the installed program.
using Environment = std::map<std::string, std::optional<std::string>>;

// Environment without any archive password of the caller's.
Environment WithoutPassword();
Environment WithPassword(const std::string& password);

// `photopack-cli --version` through the launcher in <usr>/bin prints this build's version.
void ExpectVersion(const std::filesystem::path& usr);

// The installed photopack-cli, started through its launcher, checks and packs a fresh
// folder of photos; the installed unrar then tests the archive with the password,
// refuses a wrong one and extracts exactly the folder's files.
void ExpectChecksAndPacks(const std::filesystem::path& usr, const Environment& env,
                          const std::string& password);

// The installed photopack-cli --fix, started through its launcher, hands over to
// its own program and writes the corrected copy of a wide photo beside the folder.
void ExpectFixes(const std::filesystem::path& usr);

}  // namespace qolt::test
