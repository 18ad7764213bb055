/*
 * Classifies code points that control or reorder a display, and joins the pieces ForEachSafePiece
 * emits into one string.
 */
#include "TerminalText.h"

namespace qolt {

bool SteersTerminal(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool IsBidiMark(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F;
}

bool IsBidiControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || IsBidiMark(c);
}

std::string TerminalSafe(std::string_view text, const TerminalRules& rules) {
    std::string out;
    // Enough for the whole result, since no piece is longer than the bytes it stands for.
    out.reserve(text.size());
    ForEachSafePiece(text, rules, [&](size_t, std::string_view piece) { out += piece; });
    return out;
}

}  // namespace qolt
