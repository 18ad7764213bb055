#include "Path.h"

namespace qolt {

bool IsFileSystemRoot(std::string_view path) {
    return !path.empty() && path.find_first_not_of(PathDelim) == std::string_view::npos;
}

}  // namespace qolt
