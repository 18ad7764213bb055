#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qolt {

inline constexpr const char* ArchivePasswordVariable = "QOLT_ARCHIVE_PASSWORD";
inline constexpr const char* ArchivePasswordFileName = "archive-password";

// QOLT_ARCHIVE_PASSWORD, else the first line of <programDir>archive-password; none when missing or
// empty.
std::optional<std::string> ReadArchivePassword(const std::string& programDir);

// The deployment's form: 22 characters of lower-case letters and digits.
bool IsWellFormedArchivePassword(std::string_view password);

}  // namespace qolt
