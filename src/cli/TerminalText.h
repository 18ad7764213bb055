#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/TerminalText.h"

namespace qolt {

// Columns the text takes on a terminal: East Asian wide characters take two,
// combining marks none. Meant for TerminalSafe's output.
size_t DisplayWidth(std::string_view text);

// The end of the text that fits in the columns, led by "…" when cut.
std::string TailThatFits(std::string_view text, size_t columns);
// The start of the text that fits in the columns.
std::string HeadThatFits(std::string_view text, size_t columns);

}  // namespace qolt
