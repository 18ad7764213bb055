/*
 * Copies the view's text piece by piece into one string, switching colour only where it changes.
 * The active colour is kept as a number between pieces, so neighbouring pieces of one colour share
 * a single sequence.
 */
#include "ConsoleReport.h"

#include <cstdint>
#include <optional>

#include "cli/TerminalText.h"

namespace qolt {

namespace {

constexpr const char* Reset = "\x1b[0m";

// A colour as one number, with NoColour for bytes left uncoloured.
constexpr uint32_t NoColour = 0xFFFFFFFF;

uint32_t ColourKey(const std::optional<Rgb>& colour) {
    // Real colours fill at most 24 bits, up to 0xFFFFFF, so none can equal NoColour.
    return colour ? (uint32_t{colour->R} << 16) | (uint32_t{colour->G} << 8) | colour->B : NoColour;
}

std::string ColourSequence(const Rgb& colour) {
    // The two report colours use the terminal's own palette entries; others are sent as exact
    // 24-bit values.
    if (colour == ReportRed) return "\x1b[31m";
    if (colour == ReportBlue) return "\x1b[34m";
    return "\x1b[38;2;" + std::to_string(colour.R) + ";" + std::to_string(colour.G) + ";" +
           std::to_string(colour.B) + "m";
}

}  // namespace

std::string ConsoleReport(const MemoryReportView& view, bool colour) {
    const std::string& text = view.Shown();
    std::string out;
    out.reserve(text.size());
    uint32_t active = NoColour;
    TerminalRules rules = ConsoleRules;
    rules.LineBreaks = TerminalRules::Breaks::CrLfAsLf;
    ForEachSafePiece(text, rules, [&](size_t offset, std::string_view piece) {
        if (colour) {
            // A line break counts as uncoloured, which closes the colour before it and reopens it
            // after.
            const std::optional<Rgb> wanted = piece == "\n" ? std::nullopt : view.ColourAt(offset);
            if (ColourKey(wanted) != active) {
                if (active != NoColour) out += Reset;
                if (wanted) out += ColourSequence(*wanted);
                active = ColourKey(wanted);
            }
        }
        out += piece;
    });
    // Text that ends in colour without a line break still needs its reset.
    if (active != NoColour) out += Reset;
    return out;
}

}  // namespace qolt
