/*
 * Parses in two stages: SplitArguments passes switches to the lambda, which writes them straight
 * into out, and gathers the other arguments in plain. Those are then read by position: command,
 * archive, then masks and a destination folder in any order. The first error ends the parse, so
 * out may be partly filled when it fails.
 */
#include "UnrarCommandLine.h"

#include "SwitchText.h"

namespace qolt {

bool ParseUnrarCommandLine(const std::vector<std::string>& args, UnrarCommandLine& out,
                           std::string& error) {
    out = UnrarCommandLine{};
    std::vector<std::string> plain;
    const bool parsed = SplitArguments(args, plain, error, [&](const std::string& arg) {
        if (PasswordSwitch(arg, out.Password, out.AskPassword)) return true;
        std::string value;
        if (LowerAscii(arg) == "-o+" || LowerAscii(arg) == "-o-") {
            out.Overwrite = arg[2] == '+';
            return true;
        }
        if (SwitchValue(arg, "-mt", value)) {
            // The length and digit tests come first, so std::stoi can neither throw nor overflow:
            // "-mt08" gives 8, while "-mt0", "-mt65" and "-mt100" are refused.
            if (value.empty() || value.size() > 2 ||
                value.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(value) < 1 || std::stoi(value) > 64) {
                error = "Bad thread count: " + arg;
                return false;
            }
            out.Threads = static_cast<unsigned>(std::stoi(value));
            return true;
        }
        error = "Unknown switch: " + arg;
        return false;
    });
    if (!parsed) return false;
    const std::string command = LowerAscii(plain[0]);
    if (command == "t") {
        out.Command = UnrarCommand::Test;
    } else if (command == "l") {
        out.Command = UnrarCommand::List;
    } else if (command == "x") {
        out.Command = UnrarCommand::Extract;
    } else if (command == "e") {
        out.Command = UnrarCommand::ExtractFlat;
    } else {
        error = "Unknown command: " + plain[0];
        return false;
    }
    if (plain.size() < 2) {
        error = "No archive name given";
        return false;
    }
    out.Archive = plain[1];
    for (size_t i = 2; i < plain.size(); ++i) {
        // Only the trailing slash tells a folder from a mask: "out/" is the destination, "out" a
        // mask.
        if (plain[i].back() == '/') {
            if (!out.Destination.empty()) {
                error = "More than one destination folder";
                return false;
            }
            out.Destination = plain[i];
        } else {
            out.Masks.push_back(plain[i]);
        }
    }
    return true;
}

}  // namespace qolt
