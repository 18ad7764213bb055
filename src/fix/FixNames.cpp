/*
 * Decides which names are skipped, what a corrected copy is called and when two names clash,
 * comparing through AsciiUpper.
 */
#include "FixNames.h"

#include "platform/Path.h"

namespace qolt {

bool IsSkippedName(std::string_view name) {
    const std::string upper = AsciiUpper(name);
    return upper == "THUMBS.DB" || upper == "考生证件编号.JPG";
}

std::string CorrectedName(std::string_view name) {
    const size_t dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string_view::npos || dot == 0) return std::string(name) + ".jpg";
    // The dot belongs to the extension: "a.b.bmp" becomes "a.b.jpg", "a." becomes "a.jpg".
    const std::string extension = AsciiUpper(name.substr(dot));
    if (extension == ".JPG" || extension == ".JPEG") return std::string(name);
    return std::string(name.substr(0, dot)) + ".jpg";
}

std::string NameKey(std::string_view name) {
    return AsciiUpper(name);
}

}  // namespace qolt
