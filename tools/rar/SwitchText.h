#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qolt {

std::string LowerAscii(std::string text);

// True when arg starts with name (letters compared without case); value
// receives the rest of arg, case kept (it may be a password).
bool SwitchValue(const std::string& arg, const std::string& name, std::string& value);

// Walks the arguments: empty ones are dropped, "--" ends the switches, a lone
// "-" is a word. Words go to plain; each switch goes to onSwitch, which sets
// error and returns false to stop the walk.
bool SplitArguments(const std::vector<std::string>& args, std::vector<std::string>& plain,
                    std::string& error,
                    const std::function<bool(const std::string& arg)>& onSwitch);

// "-hp<password>" or "-p<password>": true when arg is one; password empty and
// error set when no password follows (there is no prompting).
bool PasswordSwitch(const std::string& arg, std::string& password, std::string& error);

}  // namespace qolt
