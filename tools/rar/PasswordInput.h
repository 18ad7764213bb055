#pragma once

#include <string>

#include "SecretText.h"

namespace qolt {

// The password for a "-hp" or "-p" given without one. Standard input that is
// not a terminal gives one line ("\n" and a "\r" before it stripped); on a
// terminal the user is asked, with echo off, on /dev/tty or else on standard
// input. False with error text when no password can be had.
[[nodiscard]] bool ReadPassword(SecretText& password, std::string& error);

// Descriptor-level form, for tests: reads one line from inputFd.
[[nodiscard]] bool ReadPasswordLine(int inputFd, SecretText& password, std::string& error);

}  // namespace qolt
