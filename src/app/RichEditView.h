#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run-model/ReportView.h"

class QPlainTextEdit;
class QString;

namespace qolt {

// The results view over a read-only QPlainTextEdit. It keeps its own copy of the
// text exactly as added, so Text() hands back the same bytes that were added,
// and maps byte offsets onto document positions (UTF-16 code units, each line
// break one paragraph separator) so that a colouring covers exactly the bytes
// asked for. A character is coloured when its first byte lies in the range.
class RichEditView : public ReportView {
  public:
    // Adopts the text the edit already shows as its first line(s).
    explicit RichEditView(QPlainTextEdit& edit);

    void Clear() override;
    void AddLine(std::string_view text) override;
    std::string Text() const override { return Content; }
    void ColourRange(size_t start, size_t length, Rgb colour) override;
    // In one edit of the document, each run inserted with its colour, and the
    // end scrolled into view; the selection is left empty.
    void AddColouredLines(std::string_view text, std::span<const ColourRun> runs) override;
    void Reserve(size_t bytes) override;

    // The document position that byte offset maps to; offsets past the end map to the end.
    int DocumentPosition(size_t offset) const;
    // The byte offset of the character at a document position: its first byte.
    size_t ByteOffset(int position) const;

  private:
    // Takes text and a CR LF into Content and the map; returns the document
    // characters they become.
    QString Append(std::string_view text);

    QPlainTextEdit& Edit;
    std::string Content;
    // One entry per byte of Content plus one for its end.
    std::vector<int> Positions{0};
};

}  // namespace qolt
