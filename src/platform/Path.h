#pragma once

#include <string>
#include <string_view>

namespace qolt {

// The one path delimiter of this platform.
#ifdef _WIN32
inline constexpr char PathDelim = '\\';
// Where a path's directory part can end: on Windows also at the drive's ":" ("C:a.jpg").
inline constexpr std::string_view DirectoryPartEnds = "\\:";
// What a program's file name ends with.
inline constexpr const char* ExecutableSuffix = ".exe";
#else
inline constexpr char PathDelim = '/';
inline constexpr std::string_view DirectoryPartEnds = "/";
inline constexpr const char* ExecutableSuffix = "";
#endif

// Text up to and including the last delimiter; empty when there is none.
std::string ExtractFileDir(std::string_view path);

// Text after the last delimiter; all of it when there is none.
std::string ExtractFileName(std::string_view path);

// The folder that holds the last part of path, as open() takes it: "." when
// there is no delimiter, "/" when the only one comes first.
std::string DirectoryOf(std::string_view path);

// A path ending with the delimiter is returned unchanged; any other, the empty
// one too, gets one appended.
std::string WithTrailingSlash(std::string_view path);

// The path without the delimiters it ends with; a path of delimiters only stays "/".
std::string WithoutTrailingSlashes(std::string_view path);

// The root of a whole file system, which is never packed: on POSIX a path of "/" only; on
// Windows a drive (C: or C:\ or \\?\C:\), a share (\\server\share\) or a lone "\".
bool IsFileSystemRoot(std::string_view path);

// Whether path starts at a root: "/" on POSIX; on Windows a drive ("C:\") or a
// share ("\\server\share").
bool IsAbsolutePath(std::string_view path);

// The folder that holds path's last part: "/a" for "/a/b" and "/a/b/", "/" for
// "/a"; on Windows "C:\a" for "C:\a\b", "C:\" for "C:\a", "\\server\share\"
// for "\\server\share\a". A root, and a path that starts at none, has no
// parent: empty.
std::string ParentFolder(std::string_view path);

// "." and "..", which every listing holds.
bool IsDotEntry(std::string_view name);

// Upper-cases a-z only, leaving every other byte (UTF-8 included) unchanged.
std::string AsciiUpper(std::string_view text);

}  // namespace qolt
