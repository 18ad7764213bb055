#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run-model/ReportView.h"

namespace qolt {

// The results view over a read-only RichEdit (RICHEDIT50W). It keeps the text
// exactly as added, CR LF line ends included, and maps each byte offset onto
// the control's character positions, where a line end is one character and a
// character beyond the BMP is two. A character is coloured when its first byte
// lies in the range. Must be used on the control's thread.
class RichEditReportView : public ReportView {
  public:
    // Adopts the text the control already shows as its first line(s).
    explicit RichEditReportView(HWND richEdit);

    void Clear() override;
    void AddLine(std::string_view text) override;
    std::string Text() const override { return Content; }
    void ColourRange(size_t start, size_t length, Rgb colour) override;
    // With the control's redraw off, each run inserted at the caret in its
    // colour, then the end scrolled into view; the selection is left empty.
    void AddColouredLines(std::string_view text, std::span<const ColourRun> runs) override;
    void Reserve(size_t bytes) override;

    // The control position byte offset maps to; offsets past the end map to the end.
    LONG ControlPosition(size_t offset) const;
    // The first byte offset that maps to position (the end for one past the text).
    size_t ByteOffset(LONG position) const;

  private:
    // Takes text and a CR LF into Content and Positions; returns the control
    // characters they become.
    std::u16string Append(std::string_view text);
    // Takes back what Append took, from where Content was that long.
    void TakeBack(size_t length);
    // Inserts piece at the caret, in colour or in the default colour.
    void InsertAtCaret(std::u16string_view piece, const Rgb* colour);
    // Whether the control holds as many characters as Positions says; when it
    // refused part of what came after from, that part is taken out again.
    bool HoldsAll(LONG from);

    HWND Edit;
    std::string Content;
    // One entry per byte of Content plus one for its end.
    std::vector<LONG> Positions{0};
};

// The control's whole text with CR LF line ends, in UTF-8.
std::string RichEditText(HWND richEdit);
// The text colour of the character at a control position; false when it is the default.
bool RichEditColourAt(HWND richEdit, LONG position, Rgb& colour);

}  // namespace qolt
