#pragma once

#include <string>

namespace qolt {

struct ShownPhotoFile {
    std::string Path;     // empty when the name leads to no file
    std::string Problem;  // why not (Chinese)
};

// The file of folder (ending with "/") that a report entry names. The entry
// holds the name as the folder lists it, so even names the report shows
// alike (bytes that are not UTF-8 each shown as U+FFFD) lead to their own file.
ShownPhotoFile FindShownPhotoFile(const std::string& folder, const std::string& name);

}  // namespace qolt
