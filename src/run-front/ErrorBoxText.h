#pragma once

#include <string>
#include <string_view>

namespace qolt {

// An error's text as the box shows it: with a final "." unless the last byte
// already sorts at or below "." (so a text ending in "." gets no second one).
[[nodiscard]] std::string ErrorBoxText(std::string_view text);

}  // namespace qolt
