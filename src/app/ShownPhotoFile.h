#pragma once

#include <string>

namespace qolt {

struct ShownPhotoFile {
    std::string Path;     // empty when the name leads to no single file
    std::string Problem;  // why not (Chinese)
};

// The file of folder (ending with "/") that the report names shownName. A
// name that is not UTF-8 reaches the report with U+FFFD for each bad byte,
// so such a name is matched against the folder's entries shown the same way;
// when several match, none is taken.
ShownPhotoFile FindShownPhotoFile(const std::string& folder, const std::string& shownName);

}  // namespace qolt
