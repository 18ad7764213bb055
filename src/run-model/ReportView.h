#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qolt {

struct Rgb {
    uint8_t R = 0, G = 0, B = 0;
    friend auto operator<=>(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb ReportRed{255, 0, 0};
inline constexpr Rgb ReportBlue{0, 0, 255};

// A coloured range of a view's text, in byte offsets as ColourRange takes them.
struct ColourRun {
    size_t Start = 0;
    size_t Length = 0;
    Rgb Colour;
};

// The read-only results view. Text is UTF-8; positions are byte offsets into
// the text that Text() hands back. Implementations may throw when full.
class ReportView {
  public:
    virtual ~ReportView() = default;

    virtual void Clear() = 0;
    // Appends text and a CR LF; embedded CR LFs make several lines.
    virtual void AddLine(std::string_view text) = 0;
    // Every added text, each followed by CR LF.
    virtual std::string Text() const = 0;
    // Colours [start, start + length), selects it and scrolls it into view.
    virtual void ColourRange(size_t start, size_t length, Rgb colour) = 0;
    // AddLine, then each run coloured. The runs lie in the text this adds, in order,
    // apart from each other. Which of them ends selected is the view's choice (a
    // caller that needs a selection asks with ColourRange). A view may override it
    // to add much text faster than line and colouring one by one.
    virtual void AddColouredLines(std::string_view text, std::span<const ColourRun> runs) {
        AddLine(text);
        for (const ColourRun& run : runs) ColourRange(run.Start, run.Length, run.Colour);
    }
    // About that many more bytes of text are coming. A view that keeps its own
    // copy of the text can take room for it once, rather than copy all it holds
    // each time it grows.
    virtual void Reserve(size_t bytes) { static_cast<void>(bytes); }
};

}  // namespace qolt
