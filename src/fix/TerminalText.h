#pragma once

#include <string>
#include <string_view>

namespace qolt {

// Text from the file system made harmless for a terminal: every C0 control,
// DEL, C1 control, bidirectional control and byte that is not UTF-8 becomes
// "?". Line breaks survive only when keepLineBreaks is set; inside a name
// they would forge a line of output.
std::string TerminalSafe(std::string_view text, bool keepLineBreaks = false);

}  // namespace qolt
