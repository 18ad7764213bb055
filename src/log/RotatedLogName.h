#pragma once

#include <string>
#include <string_view>

#include "log/LogEnvironment.h"

namespace qolt {

// "<logFileName without extension>_<yymmdd_hhnnsszzz>.log"; attempt 1 and up
// add "_<attempt>" before ".log" for a name already taken. The extension is the
// part from the last "." after the last delimiter; a name without one is used whole.
std::string RotatedLogName(std::string_view logFileName, const LogTime& at, unsigned attempt = 0);

}  // namespace qolt
