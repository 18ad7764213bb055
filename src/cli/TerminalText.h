#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/TerminalText.h"

namespace qolt {

// What the console companion prints of names and reasons: TerminalSafe's text
// with the invisible bidirectional marks as "?" too, since they reorder what the
// operator reads as much as the overrides do.
inline constexpr TerminalRules ConsoleRules{.ReplaceMarks = true};
std::string ConsoleSafe(std::string_view text);

// Columns the text takes on a terminal: East Asian wide characters take two,
// combining marks none. Meant for TerminalSafe's output.
size_t DisplayWidth(std::string_view text);

// The end of the text that fits in the columns, led by "…" when cut.
std::string TailThatFits(std::string_view text, size_t columns);
// The start of the text that fits in the columns.
std::string HeadThatFits(std::string_view text, size_t columns);

}  // namespace qolt
