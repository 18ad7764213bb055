#pragma once

#include <optional>
#include <string>

namespace qolt {

// The variable's value in UTF-8; none when it is not set. (Windows' getenv
// would give it in the ANSI code page, losing Chinese.)
std::optional<std::string> EnvironmentVariable(const char* name);

}  // namespace qolt
