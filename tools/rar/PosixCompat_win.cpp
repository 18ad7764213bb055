/*
 * Supplies the POSIX calls fnmatch and futimens on Windows. Patterns go to Match, which walks
 * pattern and name together byte by byte and hands bracket expressions to MatchBracket. File times
 * are turned from Unix seconds into FILETIME before they are set.
 */
#include <windows.h>

#include <fnmatch.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "platform/WidePath_win.h"

namespace {

// One bracket expression at p (just past "["): true when c is in it; p ends
// past the closing "]". A "[" without one is an ordinary character.
bool MatchBracket(const char*& p, unsigned char c, bool& valid) {
    const char* q = p;
    const bool negate = *q == '!' || *q == '^';
    if (negate) ++q;
    bool found = false;
    bool first = true;
    // A "]" in first place is a member, not the end: "[]a]" takes "]" or "a".
    while (*q && (*q != ']' || first)) {
        first = false;
        unsigned char low = static_cast<unsigned char>(*q == '\\' && q[1] ? *++q : *q);
        ++q;
        unsigned char high = low;
        // A "-" just before the closing "]" is an ordinary member: "[a-]" takes "a" or "-".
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
                // Tries the rest of the pattern at each position from here on, the empty end
                // included: "*.txt" on "a.txt" fails at "a.txt" and succeeds at ".txt".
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

FILETIME FromUnixSeconds(int64_t seconds) {
    // FILETIME counts 100 ns ticks from 1601, hence the offset to 1970. Seconds before 1970 wrap
    // as unsigned and the sum wraps back: -1 gives 116444735990000000.
    const uint64_t ticks = static_cast<uint64_t>(seconds) * 10000000ULL + 116444736000000000ULL;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

}  // namespace

int fnmatch(const char* pattern, const char* name, int flags) {
    // No flag is implemented, so a call with one matches nothing. Without flags, "*" and "?" take
    // a "/" too.
    if (flags != 0) return FNM_NOMATCH;
    return Match(pattern, name) ? 0 : FNM_NOMATCH;
}

int futimens(int fd, const struct timespec times[2]) {
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    const FILETIME access = FromUnixSeconds(times[0].tv_sec);
    const FILETIME modified = FromUnixSeconds(times[1].tv_sec);
    // The null leaves the creation time as it is; the other two times carry whole seconds only.
    if (!SetFileTime(file, nullptr, &access, &modified)) {
        qolt::SetErrnoFromLastError();
        return -1;
    }
    return 0;
}
