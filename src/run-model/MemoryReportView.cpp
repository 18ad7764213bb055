#include "MemoryReportView.h"

#include <algorithm>

namespace qolt {

void MemoryReportView::Clear() {
    Content.clear();
    Colours.clear();
    SelStart = SelLength = 0;
}

void MemoryReportView::AddLine(std::string_view text) {
    Content.append(text).append("\r\n");
    Colours.resize(Content.size());
}

void MemoryReportView::ColourRange(size_t start, size_t length, Rgb colour) {
    start = std::min(start, Content.size());
    length = std::min(length, Content.size() - start);
    std::fill_n(Colours.begin() + static_cast<std::ptrdiff_t>(start), length, colour);
    SelStart = start;
    SelLength = length;
}

std::optional<Rgb> MemoryReportView::ColourAt(size_t offset) const {
    return offset < Colours.size() ? Colours[offset] : std::nullopt;
}

}  // namespace qolt
