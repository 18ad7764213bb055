#pragma once

#include <optional>
#include <vector>

#include "ReportView.h"

namespace qolt {

// A view that records the colour of every byte: for tests and the console.
class MemoryReportView : public ReportView {
  public:
    void Clear() override;
    void AddLine(std::string_view text) override;
    std::string Text() const override { return Content; }
    void ColourRange(size_t start, size_t length, Rgb colour) override;

    // None where nothing was coloured.
    std::optional<Rgb> ColourAt(size_t offset) const;
    size_t SelectionStart() const { return SelStart; }
    size_t SelectionLength() const { return SelLength; }

  private:
    std::string Content;
    std::vector<std::optional<Rgb>> Colours;
    size_t SelStart = 0;
    size_t SelLength = 0;
};

}  // namespace qolt
