#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qolt {

// Follows the overall percentage that the RAR console tools print as they work:
// "%3d%%" after four backspaces ("\b\b\b\b  5%"), redrawn in place. The output may
// arrive cut anywhere.
class ToolPercentReader {
  public:
    // The latest percentage in everything fed so far; none before the first.
    std::optional<int> Feed(std::string_view piece);

  private:
    std::string Tail;  // the end of the earlier pieces, where a pattern may begin
    std::optional<int> Latest;
};

}  // namespace qolt
