#pragma once

#include <string>
#include <string_view>

namespace qolt {

// The start-up error for a tool the program carries no resource for: a Chinese
// line naming the tool and the folder it was expected in (directory ends with
// the delimiter), then "Resource <name> not found".
[[nodiscard]] std::string MissingToolText(std::string_view fileName, std::string_view directory,
                                          std::string_view resourceName);

}  // namespace qolt
