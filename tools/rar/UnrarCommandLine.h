#pragma once

#include <string>
#include <vector>

#include "SecretText.h"

namespace qolt {

enum class UnrarCommand { Test, List, Extract, ExtractFlat };  // t, l, x, e

struct UnrarCommandLine {
    UnrarCommand Command = UnrarCommand::Test;
    SecretText Password;       // -hp or -p; empty when none was given
    bool AskPassword = false;  // a bare -hp or -p: read it from standard input
    bool Overwrite = false;    // -o+: x and e replace existing files (-o-: never, the default)
    unsigned Threads = 0;      // -mt<N>: threads for t; 0 = one per processor
    std::string Archive;
    std::vector<std::string> Masks;  // wildcards * and ? on the stored name
    std::string Destination;         // an argument ending in "/"; empty: the current folder
    // t only, asked for through the environment (VerifiedListVariable), never
    // the command line: after a test that found nothing wrong, one line per
    // entry with what was verified, for a caller that compares it.
    bool ListVerified = false;
};

inline constexpr const char* VerifiedListVariable = "QOLT_UNRAR_VERIFIED_LIST";

// Parses "t|l|x|e <switches> <archive> [masks...] [destination/]". Empty
// arguments are ignored. False with error text on a command-line error.
[[nodiscard]] bool ParseUnrarCommandLine(const std::vector<std::string>& args,
                                         UnrarCommandLine& out, std::string& error);

}  // namespace qolt
