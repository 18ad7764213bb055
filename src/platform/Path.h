#pragma once

#include <string>
#include <string_view>

namespace qolt {

// The one path delimiter of this platform.
#ifdef _WIN32
inline constexpr char PathDelim = '\\';
// What a program's file name ends with.
inline constexpr const char* ExecutableSuffix = ".exe";
#else
inline constexpr char PathDelim = '/';
inline constexpr const char* ExecutableSuffix = "";
#endif

// Text up to and including the last delimiter; empty when there is none.
std::string ExtractFileDir(std::string_view path);

// Text after the last delimiter; all of it when there is none.
std::string ExtractFileName(std::string_view path);

// Upper-cases a-z only, leaving every other byte (UTF-8 included) unchanged.
std::string AsciiUpper(std::string_view text);

}  // namespace qolt
