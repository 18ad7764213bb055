/*
 * Scans text that arrives in pieces for a percent sign closing a five-character pattern, and
 * remembers the last value found. Feed joins the kept tail to the new piece and lets PaddedNumber
 * judge the three characters before each new sign.
 */
#include "ToolPercent.h"

namespace qolt {

namespace {

constexpr size_t PatternLength = 5;  // "\b" and "%3d" before the "%"

// "  5", " 42", "100": blanks, then at least one digit, to the end.
std::optional<int> PaddedNumber(std::string_view field) {
    size_t at = 0;
    while (at < field.size() && field[at] == ' ') ++at;
    if (at == field.size()) return std::nullopt;
    int value = 0;
    for (; at < field.size(); ++at) {
        if (field[at] < '0' || field[at] > '9') return std::nullopt;
        value = value * 10 + (field[at] - '0');
    }
    return value;
}

}  // namespace

std::optional<int> ToolPercentReader::Feed(std::string_view piece) {
    const std::string text = Tail + std::string(piece);
    // Signs inside Tail were judged by an earlier call.
    for (size_t at = Tail.size(); at < text.size(); ++at) {
        if (text[at] != '%' || at + 1 < PatternLength) continue;
        if (text[at + 1 - PatternLength] != '\b') continue;
        const auto value = PaddedNumber(std::string_view(text).substr(at - 3, 3));
        if (value && *value <= 100) Latest = value;
    }
    const size_t keep = PatternLength - 1;
    // Four characters are enough, as the fifth is the sign itself: "\b 42" kept from one piece and
    // "%" opening the next give 42.
    Tail = text.substr(text.size() > keep ? text.size() - keep : 0);
    return Latest;
}

}  // namespace qolt
