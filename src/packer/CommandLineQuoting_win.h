#pragma once

#include <string>
#include <vector>

namespace qolt {

// One argument as the Microsoft C runtime (CommandLineToArgvW) reads it back:
// quoted when empty or holding a space, tab or double quote; backslashes
// doubled only before a quote, the closing one included.
std::wstring QuoteArgument(const std::wstring& argument);

// The command line for CreateProcessW: every argument quoted so, joined by spaces.
std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments);

}  // namespace qolt
