// The name checks ExtractTarget makes on every platform; each platform's
// source adds SafePart and does the file system's part.
#include "ExtractTarget.h"

namespace qolt {

// Splits at every "/" and keeps empty parts: "a//b" gives "a", "", "b", and "a/" gives "a", "".
// The loop runs while i <= size so that a trailing slash, or an empty name, still yields its empty
// part, which SafeName then refuses.
std::vector<std::string> ExtractTarget::Parts(const std::string& name) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= name.size()) {
        size_t slash = name.find('/', i);
        if (slash == std::string::npos) slash = name.size();
        parts.push_back(name.substr(i, slash - i));
        i = slash + 1;
    }
    return parts;
}

bool ExtractTarget::SafeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos) return false;
    for (const std::string& part : Parts(name))
        if (part.empty() || part == "." || part == ".." || !SafePart(part)) return false;
    return true;
}

// Fills parts only after SafeName has passed, so on success there is at least one part and
// ParentOf may call back(). Exactly MaxDepth parts are still accepted.
bool ExtractTarget::CheckedParts(const std::string& name, std::vector<std::string>& parts) {
    if (!SafeName(name)) {
        Error = "Unsafe name refused: " + name;
        return false;
    }
    parts = Parts(name);
    if (parts.size() > MaxDepth || name.size() > MaxNameBytes) {
        Error = "Name too deep or too long, refused (at most " + std::to_string(MaxDepth) +
                " levels and " + std::to_string(MaxNameBytes) + " bytes): " + name;
        return false;
    }
    return true;
}

}  // namespace qolt
