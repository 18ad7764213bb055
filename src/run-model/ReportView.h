#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qolt {

struct Rgb {
    uint8_t R = 0, G = 0, B = 0;
    friend auto operator<=>(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb ReportRed{255, 0, 0};
inline constexpr Rgb ReportBlue{0, 0, 255};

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
};

}  // namespace qolt
