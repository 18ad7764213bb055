// The C library of Windows has no fnmatch: the same matching, byte by byte as
// glibc's in the C locale.
#include "ShellPattern.h"

namespace qolt {
namespace {

// One bracket expression at p (just past "["): true when c is in it; p ends
// past the closing "]". A "[" without one is an ordinary character.
bool MatchBracket(const char*& p, unsigned char c, bool& valid) {
    const char* q = p;
    const bool negate = *q == '!' || *q == '^';
    if (negate) ++q;
    bool found = false;
    bool first = true;
    while (*q && (*q != ']' || first)) {
        first = false;
        unsigned char low = static_cast<unsigned char>(*q == '\\' && q[1] ? *++q : *q);
        ++q;
        unsigned char high = low;
        if (*q == '-' && q[1] && q[1] != ']') {
            ++q;
            high = static_cast<unsigned char>(*q == '\\' && q[1] ? *++q : *q);
            ++q;
        }
        if (c >= low && c <= high) found = true;
    }
    valid = *q == ']';
    if (valid) p = q + 1;
    return found != negate;
}

bool Match(const char* p, const char* n) {
    while (*p) {
        switch (*p) {
            case '*': {
                while (*p == '*') ++p;
                if (!*p) return true;
                for (const char* rest = n;; ++rest) {
                    if (Match(p, rest)) return true;
                    if (!*rest) return false;
                }
            }
            case '?':
                if (!*n) return false;
                ++p, ++n;
                break;
            case '[': {
                if (!*n) return false;
                const char* after = p + 1;
                bool valid = false;
                const bool in = MatchBracket(after, static_cast<unsigned char>(*n), valid);
                if (valid) {
                    if (!in) return false;
                    p = after, ++n;
                    break;
                }
                if (*n != '[') return false;
                ++p, ++n;
                break;
            }
            case '\\':
                if (p[1]) ++p;
                [[fallthrough]];
            default:
                if (*p != *n) return false;
                ++p, ++n;
        }
    }
    return !*n;
}

}  // namespace

bool MatchesShellPattern(const std::string& pattern, const std::string& name) {
    return Match(pattern.c_str(), name.c_str());
}

}  // namespace qolt
