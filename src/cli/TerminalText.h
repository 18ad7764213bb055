#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qolt {

// Text from the file system made harmless for a terminal, as ls and find do:
// every C0 control, DEL, C1 control (U+0080 to U+009F), bidirectional
// embedding, override and isolate control (U+202A to U+202E, U+2066 to U+2069)
// and every byte that is not part of well-formed UTF-8 becomes "?". Everything
// else, Chinese included, is kept byte for byte.
std::string TerminalSafe(std::string_view text);

// The pieces of TerminalSafe's output, each with the offset in text it came from.
// With lineBreaks, CR LF (a report's own line end) becomes LF; a CR or LF on its
// own is still a name's and becomes "?".
template <typename Emit>
void ForEachSafePiece(std::string_view text, bool lineBreaks, Emit&& emit);

// Columns the text takes on a terminal: East Asian wide characters take two,
// combining marks none. Meant for TerminalSafe's output.
size_t DisplayWidth(std::string_view text);

// The end of the text that fits in the columns, led by "…" when cut.
std::string TailThatFits(std::string_view text, size_t columns);
// The start of the text that fits in the columns.
std::string HeadThatFits(std::string_view text, size_t columns);

namespace terminal_text {
// Length of the well-formed UTF-8 sequence starting at text[at], with its code
// point; 0 when none starts there.
size_t DecodeOne(std::string_view text, size_t at, char32_t& codePoint);
bool IsControl(char32_t codePoint);
}  // namespace terminal_text

template <typename Emit>
void ForEachSafePiece(std::string_view text, bool lineBreaks, Emit&& emit) {
    for (size_t at = 0; at < text.size();) {
        if (lineBreaks && text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            emit(at, std::string_view("\n"));
            at += 2;
            continue;
        }
        char32_t codePoint = 0;
        const size_t length = terminal_text::DecodeOne(text, at, codePoint);
        if (length == 0 || terminal_text::IsControl(codePoint)) {
            emit(at, std::string_view("?"));
            at += length == 0 ? 1 : length;
        } else {
            emit(at, text.substr(at, length));
            at += length;
        }
    }
}

}  // namespace qolt
