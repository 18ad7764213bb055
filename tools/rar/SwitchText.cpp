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

}  // namespace qolt
