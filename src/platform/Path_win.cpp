#include "Path.h"

namespace qolt {
namespace {

// On Windows a path's directory part also ends at the drive's ":" ("C:a.jpg").
size_t LastDelimiter(std::string_view path) {
    return path.find_last_of(std::string_view("\\:"));
}

}  // namespace

std::string ExtractFileDir(std::string_view path) {
    const auto pos = LastDelimiter(path);
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string ExtractFileName(std::string_view path) {
    const auto pos = LastDelimiter(path);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace qolt
