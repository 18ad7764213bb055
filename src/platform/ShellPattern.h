#pragma once

#include <string>

namespace qolt {

// Shell-style matching of a whole name ("*", "?", "[...]" with "!" or "^", "\"
// escapes), byte by byte as in the C locale: "/" is an ordinary character.
bool MatchesShellPattern(const std::string& pattern, const std::string& name);

}  // namespace qolt
