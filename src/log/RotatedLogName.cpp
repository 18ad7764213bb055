/*
 * Builds the name a full log is renamed to. The extension is cut only when its dot comes after the
 * last path delimiter, so a dot in a folder name leaves the path whole.
 */
#include "RotatedLogName.h"

#include "platform/Path.h"

namespace qolt {

std::string RotatedLogName(std::string_view logFileName, const LogTime& at, unsigned attempt) {
    std::string_view base = logFileName;
    const size_t dot = logFileName.rfind('.');
    const size_t delim = logFileName.rfind(PathDelim);
    // With "/" as delimiter, "logs.d/run" has its dot at 4 and delimiter at 6, so nothing is cut.
    if (dot != std::string_view::npos && (delim == std::string_view::npos || dot > delim))
        base = logFileName.substr(0, dot);
    std::string name(base);
    name += '_';
    name += FormatRotationStamp(at);
    if (attempt > 0) {
        name += '_';
        name += std::to_string(attempt);
    }
    name += ".log";
    return name;
}

}  // namespace qolt
