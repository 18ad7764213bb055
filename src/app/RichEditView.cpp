#include "RichEditView.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "platform/TerminalText.h"
#include "platform/Text.h"

namespace qolt {

RichEditView::RichEditView(QPlainTextEdit& edit) : Edit(edit) {
    Edit.document()->setUndoRedoEnabled(false);
    const QString designed = Edit.toPlainText();
    Edit.clear();
    if (!designed.isEmpty()) {
        QByteArray bytes = designed.toUtf8();
        bytes.replace('\n', "\r\n");
        AddLine(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
}

void RichEditView::Clear() {
    Edit.clear();
    Edit.document()->setUndoRedoEnabled(false);
    Content.clear();
    Positions.assign(1, 0);
}

void RichEditView::AddLine(std::string_view text) {
    const QString piece = Append(text);
    QTextCursor cursor(Edit.document());
    cursor.movePosition(QTextCursor::End);
    // An explicit plain format: new text must not take on the colour of the
    // character before it.
    cursor.insertText(piece, QTextCharFormat());
}

void RichEditView::AddColouredLines(std::string_view text, std::span<const ColourRun> runs) {
    const size_t origin = Content.size();
    const int first = Positions.back();
    const QString piece = Append(text);
    QTextCursor cursor(Edit.document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // Colouring each run after its insertion would lay out its lines again; a
    // selection would lay out all of them.
    const auto insert = [&](int from, int to, const QTextCharFormat& format) {
        if (to > from) cursor.insertText(piece.sliced(from - first, to - from), format);
    };
    int at = first;
    QTextCharFormat coloured;
    for (const ColourRun& run : runs) {
        const size_t start = std::clamp(run.Start, origin, Content.size());
        const size_t end = start + std::min(run.Length, Content.size() - start);
        const int from = std::max(DocumentPosition(start), at);
        const int to = std::max(DocumentPosition(end), from);
        insert(at, from, QTextCharFormat());
        coloured.setForeground(QColor(run.Colour.R, run.Colour.G, run.Colour.B));
        insert(from, to, coloured);
        at = to;
    }
    insert(at, Positions.back(), QTextCharFormat());
    cursor.endEditBlock();
    Edit.setTextCursor(cursor);
    Edit.ensureCursorVisible();
}

void RichEditView::Reserve(size_t bytes) {
    // Room for the whole report at once: growing by copies would make the slice
    // that outgrows the room pay for a copy of all the view holds.
    Content.reserve(Content.size() + bytes);
    Positions.reserve(Positions.size() + bytes);
}

QString RichEditView::Append(std::string_view text) {
    const size_t from = Content.size();
    Content.append(text).append("\r\n");
    const std::string_view line = std::string_view(Content).substr(from);

    // Every piece of the line becomes exactly the document characters counted
    // here; any line break (CR LF, lone CR, lone LF) becomes one separator.
    // No character takes more UTF-16 units than it has bytes.
    QString piece(static_cast<qsizetype>(line.size()), Qt::Uninitialized);
    QChar* const out = piece.data();
    qsizetype units = 0;
    int pos = Positions.back();
    Positions.pop_back();
    // Grown by at least half each time: a report added in many parts is not copied for each.
    const size_t needed = Content.size() + 1;
    if (Positions.capacity() < needed)
        Positions.reserve(std::max(needed, Positions.capacity() * 3 / 2));
    for (size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '\r' || c == '\n') {
            const bool pair = c == '\r' && i + 1 < line.size() && line[i + 1] == '\n';
            out[units++] = QChar(QChar::ParagraphSeparator);
            Positions.push_back(pos);
            if (pair) Positions.push_back(pos + 1);
            pos += 1;
            i += pair ? 2 : 1;
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x80) {
            out[units++] = QLatin1Char(c);
            Positions.push_back(pos++);
            ++i;
            continue;
        }
        const Utf8Step step = DecodeUtf8(line, i);
        // As QString::fromUtf8 does: one replacement character per bad byte.
        const size_t n = step.Valid ? step.Length : 1;
        // A bidirectional control would reorder the rest of the line: "?", as on the console.
        const auto character =
            QChar::fromUcs4(step.Valid && IsBidiControl(step.CodePoint) ? U'?' : step.CodePoint);
        const QStringView units16(character);
        for (const QChar unit : units16) out[units++] = unit;
        const int width = static_cast<int>(units16.size());
        Positions.push_back(pos);
        for (size_t k = 1; k < n; ++k) Positions.push_back(pos + width);
        pos += width;
        i += n;
    }
    Positions.push_back(pos);
    piece.truncate(units);
    return piece;
}

int RichEditView::DocumentPosition(size_t offset) const {
    return Positions[std::min(offset, Positions.size() - 1)];
}

size_t RichEditView::ByteOffset(int position) const {
    // A character's continuation bytes map to where the next one starts, so
    // the last byte at or before position is the lead byte of its character.
    const auto after = std::upper_bound(Positions.begin(), Positions.end(), position);
    if (after == Positions.begin()) return 0;
    return static_cast<size_t>(after - Positions.begin() - 1);
}

void RichEditView::ColourRange(size_t start, size_t length, Rgb colour) {
    start = std::min(start, Content.size());
    length = std::min(length, Content.size() - start);

    QTextCursor cursor(Edit.document());
    cursor.setPosition(DocumentPosition(start));
    cursor.setPosition(DocumentPosition(start + length), QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(QColor(colour.R, colour.G, colour.B));
    cursor.mergeCharFormat(format);
    Edit.setTextCursor(cursor);
    Edit.ensureCursorVisible();
}

}  // namespace qolt
