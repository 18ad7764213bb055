#pragma once

// The POSIX calls that otherwise portable sources of the archiver use and the
// Windows C library lacks (see PosixCompat_win.cpp); on the include path of
// the Windows build only.

// Shell-style matching of name against pattern ("*", "?", "[...]", "\" escapes),
// byte by byte as in the C locale; no flags are supported (pass 0).
// Returns 0 on a match, FNM_NOMATCH otherwise.
#define FNM_NOMATCH 1
int fnmatch(const char* pattern, const char* name, int flags);
