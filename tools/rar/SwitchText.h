#pragma once

#include <functional>
#include <string>
#include <vector>

#include "SecretText.h"

namespace qolt {

std::string LowerAscii(std::string text);

// True when arg starts with name (letters compared without case); value
// receives the rest of arg, case kept (it may be a password).
[[nodiscard]] bool SwitchValue(const std::string& arg, const std::string& name, std::string& value);

// Walks the arguments: empty ones are dropped, "--" ends the switches, a lone
// "-" is a word. Words go to plain; each switch goes to onSwitch, which sets
// error and returns false to stop the walk.
[[nodiscard]] bool SplitArguments(const std::vector<std::string>& args,
                                  std::vector<std::string>& plain, std::string& error,
                                  const std::function<bool(const std::string& arg)>& onSwitch);

// "-hp<password>" or "-p<password>": true when arg is one. A bare "-hp" or
// "-p" sets ask: the password is to be read from standard input.
[[nodiscard]] bool PasswordSwitch(const std::string& arg, SecretText& password, bool& ask);

// Overwrites the password of every "-hp<password>" or "-p<password>" among
// the switches, so that it leaves the process's command line (/proc/<pid>/cmdline).
void WipePasswordArguments(int argc, char** argv);
// Wipes each argument's bytes before the strings are freed.
void WipeArguments(std::vector<std::string>& args);

}  // namespace qolt
