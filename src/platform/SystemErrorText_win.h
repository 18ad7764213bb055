#pragma once

#include <windows.h>

#include <string>

namespace qolt {

// The system's own words for a Windows error code, in the user's language, as UTF-8
// without the line break Windows ends them with; empty when it has none.
std::string SystemErrorText(DWORD error);

}  // namespace qolt
