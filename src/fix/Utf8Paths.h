#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qolt {

// A UTF-8 path for std::filesystem, which on Windows would read a narrow
// string in the ANSI code page.
std::filesystem::path FileSystemPath(std::string_view utf8);

// A std::filesystem path back in UTF-8.
std::string Utf8String(const std::filesystem::path& path);

}  // namespace qolt
