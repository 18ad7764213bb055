#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Text.h"

namespace qolt {

// What would steer a terminal or reorder what it shows: C0 controls, DEL, C1
// controls (U+0080 to U+009F) and the bidirectional embeddings, overrides
// (U+202A to U+202E) and isolates (U+2066 to U+2069).
bool SteersTerminal(char32_t codePoint);

// The invisible bidirectional marks ALM, LRM and RLM (U+061C, U+200E, U+200F).
bool IsBidiMark(char32_t codePoint);

// Every code point that reorders what is shown: the embeddings, overrides,
// isolates and the marks.
bool IsBidiControl(char32_t codePoint);

// How a caller shows text from the file system beyond the common rule: every
// code point that steers a terminal and every byte that is not part of
// well-formed UTF-8 becomes "?", everything else, Chinese included, stays byte
// for byte, as ls and find show names.
struct TerminalRules {
    enum class Breaks {
        Replaced,  // CR and LF are a name's and become "?"
        Kept,      // CR and LF stay
        CrLfAsLf,  // CR LF, a report's own line end, becomes LF; a lone CR or LF becomes "?"
    };
    Breaks LineBreaks = Breaks::Replaced;
    // The bidirectional marks become "?" as well.
    bool ReplaceMarks = false;
    // A byte outside UTF-8 stays unless it is 0x80..0x9F, a C1 control to an 8-bit terminal.
    bool KeepStrayHighBytes = false;
};

std::string TerminalSafe(std::string_view text, const TerminalRules& rules = {});

// The pieces of TerminalSafe's output, each with the offset in text it came from.
template <typename Emit>
void ForEachSafePiece(std::string_view text, const TerminalRules& rules, Emit&& emit) {
    using Breaks = TerminalRules::Breaks;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (rules.LineBreaks == Breaks::Kept && (c == '\r' || c == '\n')) {
            emit(at, text.substr(at, 1));
            at += 1;
            continue;
        }
        if (rules.LineBreaks == Breaks::CrLfAsLf && c == '\r' && at + 1 < text.size() &&
            text[at + 1] == '\n') {
            emit(at, std::string_view("\n"));
            at += 2;
            continue;
        }
        const Utf8Step step = DecodeUtf8(text, at);
        if (!step.Valid) {
            const bool kept = rules.KeepStrayHighBytes && static_cast<unsigned char>(c) >= 0xA0;
            emit(at, kept ? text.substr(at, 1) : std::string_view("?"));
            at += 1;
        } else if (SteersTerminal(step.CodePoint) ||
                   (rules.ReplaceMarks && IsBidiMark(step.CodePoint))) {
            emit(at, std::string_view("?"));
            at += step.Length;
        } else {
            emit(at, text.substr(at, step.Length));
            at += step.Length;
        }
    }
}

}  // namespace qolt
