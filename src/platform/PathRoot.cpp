/*
 * Judges POSIX paths by their delimiters alone, so "//" counts as a root too.
 */
#include "Path.h"

namespace qolt {

bool IsFileSystemRoot(std::string_view path) {
    return !path.empty() && path.find_first_not_of(PathDelim) == std::string_view::npos;
}

bool IsAbsolutePath(std::string_view path) {
    return !path.empty() && path.front() == PathDelim;
}

std::string ParentFolder(std::string_view path) {
    if (!IsAbsolutePath(path)) return {};
    const size_t end = path.find_last_not_of(PathDelim);
    if (end == std::string_view::npos) return {};  // the root
    const size_t delimiter = path.rfind(PathDelim, end);
    // Skips a run of delimiters: in "/a//b/" end is 4, delimiter 3 and parentEnd 1, giving "/a".
    // For "/a" nothing is left before the delimiter, so the root is returned.
    const size_t parentEnd = path.find_last_not_of(PathDelim, delimiter);
    return parentEnd == std::string_view::npos ? std::string(1, PathDelim)
                                               : std::string(path.substr(0, parentEnd + 1));
}

}  // namespace qolt
