/*
 * Measures and cuts UTF-8 text by the terminal columns it fills, not by its bytes. DisplayWidth
 * and both cutting functions walk the list built by Pieces, one entry per code point with its byte
 * offset, length and width, so a cut never falls inside a character. ConsoleSafe stands apart: it
 * only applies ConsoleRules and measures nothing.
 */
#include "TerminalText.h"

#include <vector>

namespace qolt {

namespace {

size_t CodePointWidth(char32_t c) {
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || c == 0xFE0F) return 0;
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
                      (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                      (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

struct Piece {
    size_t Offset;
    size_t Length;
    size_t Width;
};

std::vector<Piece> Pieces(std::string_view text) {
    std::vector<Piece> pieces;
    for (size_t at = 0; at < text.size();) {
        const Utf8Step step = DecodeUtf8(text, at);
        // A byte that does not decode counts as one byte and one column, so the loop moves forward
        // on malformed text too.
        const size_t length = step.Valid ? step.Length : 1;
        pieces.push_back({at, length, step.Valid ? CodePointWidth(step.CodePoint) : 1});
        at += length;
    }
    return pieces;
}

constexpr std::string_view Ellipsis = "…";

}  // namespace

std::string ConsoleSafe(std::string_view text) {
    return TerminalSafe(text, ConsoleRules);
}

size_t DisplayWidth(std::string_view text) {
    size_t width = 0;
    for (const Piece& piece : Pieces(text)) width += piece.Width;
    return width;
}

std::string TailThatFits(std::string_view text, size_t columns) {
    if (DisplayWidth(text) <= columns) return std::string(text);
    if (columns == 0) return "";
    const std::vector<Piece> pieces = Pieces(text);
    size_t width = 1;  // the ellipsis
    size_t from = text.size();
    // Walks back from the end with one column already spent: "abcdef" in 4 columns gives "…def". A
    // wide character that would overrun ends the walk, so the result may be a column short.
    for (auto it = pieces.rbegin(); it != pieces.rend() && width + it->Width <= columns; ++it) {
        width += it->Width;
        from = it->Offset;
    }
    return std::string(Ellipsis) + std::string(text.substr(from));
}

std::string HeadThatFits(std::string_view text, size_t columns) {
    size_t width = 0;
    size_t end = 0;
    for (const Piece& piece : Pieces(text)) {
        // Zero-width marks after the last character that fits still pass this test and stay with
        // it.
        if (width + piece.Width > columns) break;
        width += piece.Width;
        end = piece.Offset + piece.Length;
    }
    return std::string(text.substr(0, end));
}

}  // namespace qolt
