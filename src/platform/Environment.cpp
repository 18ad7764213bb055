/*
 * Looks up one environment variable; one set to nothing gives an empty string, not none.
 */
#include "Environment.h"

#include <cstdlib>

namespace qolt {

std::optional<std::string> EnvironmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace qolt
