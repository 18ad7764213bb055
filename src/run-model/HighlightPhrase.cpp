/*
 * Finds the phrase in one copy of the view's text and colours each match, which relies on
 * colouring not moving any text.
 */
#include "HighlightPhrase.h"

#include <string>

namespace qolt {

void HighlightPhrase(std::string_view phrase, ReportView& view, Rgb colour) {
    if (phrase.empty()) return;
    const std::string text = view.Text();
    for (size_t pos = text.find(phrase); pos != std::string::npos;
         pos = text.find(phrase, pos + phrase.size())) {
        view.ColourRange(pos, phrase.size(), colour);
    }
}

}  // namespace qolt
