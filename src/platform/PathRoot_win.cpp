/*
 * Recognizes Windows roots from the text of a path alone. IsFileSystemRoot works on a copy with
 * slashes turned and a device prefix removed, while IsAbsolutePath and ParentFolder measure the
 * root of the path as given through RootLength.
 */
#include <string>

#include "Path.h"

namespace qolt {
namespace {

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The path after a \\?\ or \\.\ prefix; a UNC share keeps its leading "\\".
std::string WithoutDevicePrefix(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    if (path.rfind("\\\\?\\", 0) != 0 && path.rfind("\\\\.\\", 0) != 0) return path;
    std::string rest = path.substr(4);
    // The fourth character must be a delimiter or absent, so a name that merely starts with UNC is
    // left alone. "\\?\UNC\server\share" becomes "\\server\share".
    if (rest.size() >= 3 && (rest[0] == 'U' || rest[0] == 'u') &&
        (rest[1] == 'N' || rest[1] == 'n') && (rest[2] == 'C' || rest[2] == 'c') &&
        (rest.size() == 3 || rest[3] == '\\'))
        return "\\\\" + rest.substr(rest.size() > 3 ? 4 : 3);
    return rest;
}

}  // namespace

bool IsFileSystemRoot(std::string_view given) {
    if (given.empty()) return false;
    const std::string path = WithoutDevicePrefix(std::string(given));
    const size_t end = path.find_last_not_of('\\');
    if (end == std::string::npos) return true;  // "\", the current drive's root
    const std::string_view trimmed(path.data(), end + 1);
    // Trailing delimiters are already gone, so "C:" and "C:\" both arrive here as "C:"; "C:a" is
    // longer and is no root.
    if (trimmed.size() == 2 && IsDriveLetter(trimmed[0]) && trimmed[1] == ':') return true;
    // \\server\share: at most one delimiter after the server's name.
    if (trimmed.size() >= 2 && trimmed[0] == '\\' && trimmed[1] == '\\') {
        const std::string_view names = trimmed.substr(2);
        const size_t first = names.find('\\');
        if (first == std::string_view::npos) return true;
        const std::string_view share = names.substr(first);
        // Past the share's name no further delimiter may follow: "\\server\share" is a root,
        // "\\server\share\a" is not.
        return share.find_first_not_of('\\') != std::string_view::npos &&
               share.find('\\', share.find_first_not_of('\\')) == std::string_view::npos;
    }
    return false;
}

namespace {

// Where the path's root ends: after "C:\", or after "\\server\share\"; 0 without one.
size_t RootLength(std::string_view path) {
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return 3;
    // A prefixed drive fits this pattern as well: in "\\?\C:\a" the delimiters found are at 3 and
    // 6, so the root is the 7 characters "\\?\C:\".
    if (path.starts_with("\\\\")) {
        const size_t server = path.find('\\', 2);
        if (server == std::string_view::npos) return path.size();
        const size_t share = path.find('\\', server + 1);
        return share == std::string_view::npos ? path.size() : share + 1;
    }
    return 0;
}

}  // namespace

bool IsAbsolutePath(std::string_view path) {
    return RootLength(path) > 0;
}

std::string ParentFolder(std::string_view path) {
    const size_t root = RootLength(path);
    if (root == 0) return {};
    std::string_view trimmed = path;
    while (trimmed.size() > root && trimmed.back() == '\\') trimmed.remove_suffix(1);
    if (trimmed.size() <= root) return {};
    const size_t delimiter = trimmed.rfind('\\');
    if (delimiter == std::string_view::npos || delimiter + 1 < root) return {};
    // The root keeps its delimiter: "C:\a" gives "C:\", since "C:" alone would mean the current
    // folder of that drive.
    if (delimiter + 1 == root) return std::string(trimmed.substr(0, root));
    return std::string(trimmed.substr(0, delimiter));
}

}  // namespace qolt
