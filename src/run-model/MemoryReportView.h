#pragma once

#include <optional>
#include <vector>

#include "ReportView.h"

namespace qolt {

// A view that records the colour of every byte: for tests and the console.
// A byte's colour is one byte, its place in the colours used so far: a report
// of 100,000 entries holds megabytes of text. More than 255 colours in one
// view throw std::length_error.
class MemoryReportView : public ReportView {
  public:
    void Clear() override;
    void AddLine(std::string_view text) override;
    std::string Text() const override { return Content; }
    void ColourRange(size_t start, size_t length, Rgb colour) override;

    // The text without a copy of it.
    const std::string& Shown() const { return Content; }

    // None where nothing was coloured.
    std::optional<Rgb> ColourAt(size_t offset) const;
    size_t SelectionStart() const { return SelStart; }
    size_t SelectionLength() const { return SelLength; }

  private:
    std::string Content;
    std::vector<uint8_t> Colours;  // 0: none; i: Palette[i - 1]
    std::vector<Rgb> Palette;
    size_t SelStart = 0;
    size_t SelLength = 0;
};

}  // namespace qolt
