#pragma once

#include <string>
#include <vector>

#include "SecretText.h"

namespace qolt {

enum class NameMode { FullPath, NoPath, NoBaseFolder };  // default, -ep, -ep1

struct RarCommandLine {
    int Level = 3;  // -m<0..5>: accepted, entries are always stored
    bool LevelGiven = false;
    SecretText Password;          // -hp or -p
    bool AskPassword = false;     // a bare -hp or -p: read it from standard input
    bool EncryptHeaders = false;  // -hp
    bool RecoveryRecord = false;  // -rr[N][p|%]: accepted, none is written
    std::string RecoverySwitch;
    NameMode Names = NameMode::FullPath;
    bool Recurse = false;  // -r
    std::string Archive;
    std::vector<std::string> Paths;
};

// Parses "a <switches> <archive> <paths...>". Switches may come anywhere
// before "--"; empty arguments are ignored. False with error text on a
// command-line error.
[[nodiscard]] bool ParseRarCommandLine(const std::vector<std::string>& args, RarCommandLine& out,
                                       std::string& error);

// RAR's limit on a password's length; false with error text beyond it.
[[nodiscard]] bool ArchiverPasswordFits(const SecretText& password, std::string& error);

}  // namespace qolt
