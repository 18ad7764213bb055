#include "ArchivePassword.h"

#include <cstdlib>
#include <fstream>

#include "platform/Path.h"

namespace qolt {

std::optional<std::string> ReadArchivePassword(const std::string& programDir) {
    // An empty variable counts as unset, so a deployment file still applies.
    if (const char* value = std::getenv(ArchivePasswordVariable); value && *value)
        return std::string(value);

    std::string path = programDir;
    if (!path.empty() && path.back() != PathDelim) path += PathDelim;
    path += ArchivePasswordFileName;
    std::ifstream file(path, std::ios::binary);
    std::string line;
    if (!file || !std::getline(file, line)) return std::nullopt;
    // A file saved on Windows ends its line with CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return std::nullopt;
    return line;
}

bool IsWellFormedArchivePassword(std::string_view password) {
    if (password.size() != 22) return false;
    for (char c : password) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

}  // namespace qolt
