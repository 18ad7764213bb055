#pragma once

#include <string>
#include <string_view>

namespace qolt {

// Thumbs.db and 考生证件编号.JPG in any letter case: left alone by the check.
bool IsSkippedName(std::string_view name);

// The name a corrected copy gets: a JPG or JPEG extension (any case) is kept,
// any other extension becomes ".jpg", and a name without one gets ".jpg".
std::string CorrectedName(std::string_view name);

// The key under which two names clash on a file system that ignores letter case.
std::string NameKey(std::string_view name);

}  // namespace qolt
