#pragma once

#include <string_view>

#include "ReportView.h"

namespace qolt {

// Colours every non-overlapping occurrence of phrase in the view's text, left
// to right; an empty phrase colours nothing.
void HighlightPhrase(std::string_view phrase, ReportView& view, Rgb colour);

}  // namespace qolt
