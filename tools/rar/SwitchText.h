#pragma once

#include <string>

namespace qolt {

std::string LowerAscii(std::string text);

// True when arg starts with name (letters compared without case); value
// receives the rest of arg, case kept (it may be a password).
bool SwitchValue(const std::string& arg, const std::string& name, std::string& value);

}  // namespace qolt
