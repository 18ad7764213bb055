#include "TerminalText.h"

#include <vector>

namespace qolt {

namespace terminal_text {

size_t DecodeOne(std::string_view text, size_t at, char32_t& codePoint) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

bool IsControl(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace terminal_text

namespace {

using terminal_text::DecodeOne;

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
        char32_t c = 0;
        size_t length = DecodeOne(text, at, c);
        const size_t width = length == 0 ? 1 : CodePointWidth(c);
        if (length == 0) length = 1;
        pieces.push_back({at, length, width});
        at += length;
    }
    return pieces;
}

constexpr std::string_view Ellipsis = "…";

}  // namespace

std::string TerminalSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachSafePiece(text, false, [&](size_t, std::string_view piece) { out += piece; });
    return out;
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
        if (width + piece.Width > columns) break;
        width += piece.Width;
        end = piece.Offset + piece.Length;
    }
    return std::string(text.substr(0, end));
}

}  // namespace qolt
