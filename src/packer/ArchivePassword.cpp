#include "ArchivePassword.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Environment.h"
#include "platform/FileAccess.h"
#include "platform/Path.h"
#include "platform/PathStatus.h"

namespace qolt {

namespace {

// An unknown program directory leaves the name relative, not at the root.
std::string InProgramDir(const std::string& programDir, const char* name) {
    return programDir.empty() ? name : WithTrailingSlash(programDir) + name;
}

}  // namespace

ArchivePasswordSetting ReadArchivePasswordSetting(const std::string& programDir) {
    ArchivePasswordSetting setting;
    setting.FilePath = InProgramDir(programDir, ArchivePasswordFileName);
    setting.OthersMayAccess = OthersMayAccessFile(setting.FilePath);

    // An empty variable counts as unset, so a deployment file still applies.
    if (auto value = EnvironmentVariable(ArchivePasswordVariable); value && !value->empty()) {
        setting.Password = std::move(*value);
        return setting;
    }
    // Through char8_t: a narrow path would be read in Windows' ANSI code page.
    const std::u8string path(setting.FilePath.begin(), setting.FilePath.end());
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::string line;
    if (!file || !std::getline(file, line)) return setting;
    // A file saved on Windows ends its line with CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) setting.Password = line;
    return setting;
}

std::optional<std::string> ReadArchivePassword(const std::string& programDir) {
    return ReadArchivePasswordSetting(programDir).Password;
}

bool IsWellFormedArchivePassword(std::string_view password) {
    if (password.size() != 22) return false;
    for (char c : password) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

size_t PasswordLength(std::string_view password) {
    size_t characters = 0;
    for (unsigned char c : password) {
        if ((c & 0xC0) != 0x80) ++characters;
    }
    return characters;
}

bool PasswordOnCommandLineWanted(const std::string& programDir) {
    if (EnvironmentVariable(PasswordOnCommandLineVariable) == "1") return true;
    const auto status = StatusOfPath(InProgramDir(programDir, PasswordOnCommandLineFileName), true);
    return status && status->Kind == FileKind::Regular;
}

std::string OddPasswordNotice() {
    return "注意：压包密码不是 22 位小写字母和数字，将按原样使用。";
}

std::string PasswordOnCommandLineNotice() {
    return "注意：按部署设置，压包密码写在压包程序的命令行上，"
           "压包期间本机其他用户可以看到它。";
}

}  // namespace qolt
