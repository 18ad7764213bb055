/*
 * Splits and joins path text without asking the file system. ExtractFileDir and ExtractFileName
 * cut at the same last delimiter, so their results joined give the path back; DirectoryOf instead
 * drops the delimiter to name a folder.
 */
#include "Path.h"

namespace qolt {

std::string ExtractFileDir(std::string_view path) {
    const auto pos = path.find_last_of(DirectoryPartEnds);
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string ExtractFileName(std::string_view path) {
    const auto pos = path.find_last_of(DirectoryPartEnds);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string DirectoryOf(std::string_view path) {
    const auto pos = path.rfind(PathDelim);
    if (pos == std::string_view::npos) return ".";
    // A delimiter at position 0 is the root itself and is kept: "/a" gives "/", while "/a/b" has
    // its last at 2 and gives "/a".
    return std::string(path.substr(0, pos == 0 ? 1 : pos));
}

std::string WithTrailingSlash(std::string_view path) {
    std::string out(path);
    if (out.empty() || out.back() != PathDelim) out += PathDelim;
    return out;
}

std::string WithoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == PathDelim) path.remove_suffix(1);
    return std::string(path);
}

bool IsDotEntry(std::string_view name) {
    return name == "." || name == "..";
}

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace qolt
