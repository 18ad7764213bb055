#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qolt {

inline constexpr const char* ArchivePasswordVariable = "QOLT_ARCHIVE_PASSWORD";
inline constexpr const char* ArchivePasswordFileName = "archive-password";
// The explicit opt-in to the old "-hp<password>" argument, for a dropped-in
// archiver that cannot read the password from standard input.
inline constexpr const char* PasswordOnCommandLineVariable = "QOLT_PASSWORD_ON_COMMAND_LINE";
inline constexpr const char* PasswordOnCommandLineFileName = "password-on-command-line";
// Shorter passwords are refused: masking them would show the rest of the line.
inline constexpr size_t MinimumPasswordLength = 8;

struct ArchivePasswordSetting {
    std::optional<std::string> Password;
    std::string FilePath;  // <programDir>archive-password, whether used or not
    // The file exists and users beyond its owner (POSIX: and its group) may read
    // or write it.
    bool OthersMayAccess = false;
};

// QOLT_ARCHIVE_PASSWORD, else the first line of <programDir>archive-password; none when missing or
// empty.
[[nodiscard]] ArchivePasswordSetting ReadArchivePasswordSetting(const std::string& programDir);
[[nodiscard]] std::optional<std::string> ReadArchivePassword(const std::string& programDir);

// The deployment's form: 22 characters of lower-case letters and digits.
bool IsWellFormedArchivePassword(std::string_view password);

// Characters (UTF-8 sequences) in the password.
size_t PasswordLength(std::string_view password);

// QOLT_PASSWORD_ON_COMMAND_LINE=1, or a file <programDir>password-on-command-line.
bool PasswordOnCommandLineWanted(const std::string& programDir);

// What the operator is told of the setting, in Chinese, before the first tool runs.
std::string PasswordOnCommandLineNotice();
std::string OddPasswordNotice();

}  // namespace qolt
