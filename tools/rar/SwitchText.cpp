/*
 * Sorts command-line words from switches and handles the passwords that switches carry.
 * SplitArguments leaves the meaning of a switch to its callback, which can use SwitchValue and
 * PasswordSwitch to take it apart. PasswordSwitch and WipePasswordArguments both rely on
 * PasswordSwitchLength, so what one reads as a password the other overwrites.
 */
#include "SwitchText.h"

namespace qolt {

// Changes only A to Z, whatever the locale, so the bytes of UTF-8 letters pass through untouched.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool SwitchValue(const std::string& arg, const std::string& name, std::string& value) {
    // Only arg is lowered, so name must be given in lower case: "-RR5p" against "-rr" yields "5p".
    if (arg.size() < name.size() || LowerAscii(arg.substr(0, name.size())) != name) return false;
    value = arg.substr(name.size());
    return true;
}

bool SplitArguments(const std::vector<std::string>& args, std::vector<std::string>& plain,
                    std::string& error,
                    const std::function<bool(const std::string& arg)>& onSwitch) {
    bool switchesDone = false;
    for (const std::string& arg : args) {
        if (arg.empty()) continue;
        if (switchesDone || arg[0] != '-' || arg == "-") {
            plain.push_back(arg);
        } else if (arg == "--") {
            switchesDone = true;
        } else if (!onSwitch(arg)) {
            return false;
        }
    }
    // Switches alone are not enough; on success callers may rely on plain[0].
    if (plain.empty()) {
        error = "No command given";
        return false;
    }
    return true;
}

namespace {

// Length of "-hp" or "-p" at the start of arg, or 0.
size_t PasswordSwitchLength(std::string_view arg) {
    // Compares in place, since a lowered copy of arg would be one more string holding the
    // password.
    const auto starts = [&](std::string_view name) {
        if (arg.size() < name.size()) return false;
        for (size_t i = 0; i < name.size(); ++i) {
            char c = arg[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != name[i]) return false;
        }
        return true;
    };
    if (starts("-hp")) return 3;
    if (starts("-p")) return 2;
    return 0;
}

}  // namespace

bool PasswordSwitch(const std::string& arg, SecretText& password, bool& ask) {
    const size_t length = PasswordSwitchLength(arg);
    if (length == 0) return false;
    password.Assign(arg.data() + length, arg.size() - length);
    // Set both ways, so a later "-psecret" cancels the question raised by an earlier bare "-p".
    ask = password.Empty();
    return true;
}

void WipePasswordArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Stops where SplitArguments stops taking switches: after "--" a file called "-photo" is a
        // path and must stay readable, though it starts with "-p".
        if (arg == "--") return;
        if (arg.size() < 2 || arg[0] != '-') continue;
        const size_t length = PasswordSwitchLength(arg);
        if (length > 0) WipeBytes(argv[i] + length, arg.size() - length);
    }
}

// Overwrites whole arguments, not just passwords, so anything still needed must have been copied
// out before.
void WipeArguments(std::vector<std::string>& args) {
    for (std::string& arg : args) WipeBytes(arg.data(), arg.size());
}

}  // namespace qolt
