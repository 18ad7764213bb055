#include "SwitchText.h"

namespace qolt {

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool SwitchValue(const std::string& arg, const std::string& name, std::string& value) {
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
    if (plain.empty()) {
        error = "No command given";
        return false;
    }
    return true;
}

bool PasswordSwitch(const std::string& arg, std::string& password, std::string& error) {
    if (!SwitchValue(arg, "-hp", password) && !SwitchValue(arg, "-p", password)) return false;
    if (password.empty()) error = "A password must follow " + arg + " (no prompting)";
    return true;
}

}  // namespace qolt
