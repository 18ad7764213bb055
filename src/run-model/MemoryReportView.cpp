/*
 * Keeps a report in memory as text plus one colour index per byte, where the index points into a
 * palette filled as new colours appear. Adding and clearing change text and indexes together, so
 * both stay the same length.
 */
#include "MemoryReportView.h"

#include <algorithm>
#include <stdexcept>

namespace qolt {

void MemoryReportView::Clear() {
    Content.clear();
    Colours.clear();
    Palette.clear();
    SelStart = SelLength = 0;
}

void MemoryReportView::AddLine(std::string_view text) {
    Content.append(text).append("\r\n");
    Colours.resize(Content.size());
}

void MemoryReportView::ColourRange(size_t start, size_t length, Rgb colour) {
    // The start is clamped first so that the subtraction below cannot wrap: in 10 bytes, start 8
    // and length 5 become 8 and 2.
    start = std::min(start, Content.size());
    length = std::min(length, Content.size() - start);
    auto known = std::find(Palette.begin(), Palette.end(), colour);
    if (known == Palette.end()) {
        // Index 0 means no colour, which leaves 255 values of a byte for the palette.
        if (Palette.size() == 255) throw std::length_error("more than 255 colours in one report");
        Palette.push_back(colour);
        known = Palette.end() - 1;
    }
    const auto index = static_cast<uint8_t>(known - Palette.begin() + 1);
    std::fill_n(Colours.begin() + static_cast<std::ptrdiff_t>(start), length, index);
    SelStart = start;
    SelLength = length;
}

std::optional<Rgb> MemoryReportView::ColourAt(size_t offset) const {
    if (offset >= Colours.size() || Colours[offset] == 0) return std::nullopt;
    return Palette[Colours[offset] - 1];
}

}  // namespace qolt
