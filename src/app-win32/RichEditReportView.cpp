#include "RichEditReportView.h"

#include <richedit.h>

#include <algorithm>
#include <stdexcept>

#include "platform/TerminalText.h"
#include "platform/Text.h"

namespace qolt {
namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Bytes of the sequence at text[i]: as many as its lead byte announces, cut
// short where a non-continuation byte interrupts it.
size_t SequenceLength(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t n = 1;
    while (n < wanted && i + n < text.size() &&
           IsContinuation(static_cast<unsigned char>(text[i + n])))
        ++n;
    return n;
}

bool IsOneCharacter(const std::u16string& units, std::string_view bytes) {
    if (units == u"\uFFFD") return bytes == "\xEF\xBF\xBD";
    return units.size() == 1 || (units.size() == 2 && units[0] >= 0xD800 && units[0] < 0xDC00 &&
                                 units[1] >= 0xDC00 && units[1] < 0xE000);
}

void Select(HWND edit, LONG from, LONG to) {
    CHARRANGE range{from, to};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

// The control neither repaints nor scrolls while it is off; then all it shows is
// painted once.
class RedrawOff {
  public:
    explicit RedrawOff(HWND edit) : Edit(edit) { SendMessageW(Edit, WM_SETREDRAW, FALSE, 0); }
    ~RedrawOff() {
        SendMessageW(Edit, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(Edit, nullptr, TRUE);
    }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

  private:
    HWND Edit;
};

}  // namespace

RichEditReportView::RichEditReportView(HWND richEdit) : Edit(richEdit) {
    // The default is 32767 characters; a large folder's report is longer.
    SendMessageW(Edit, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    const std::string designed = RichEditText(Edit);
    SetWindowTextW(Edit, L"");
    if (!designed.empty()) {
        std::string lines = designed;
        if (lines.size() >= 2 && lines.ends_with("\r\n")) lines.resize(lines.size() - 2);
        AddLine(lines);
    }
}

void RichEditReportView::Clear() {
    SetWindowTextW(Edit, L"");
    Content.clear();
    Positions.assign(1, 0);
}

void RichEditReportView::AddLine(std::string_view text) {
    const size_t origin = Content.size();
    const LONG end = Positions.back();
    const std::u16string piece = Append(text);
    Select(Edit, end, end);
    InsertAtCaret(piece, nullptr);
    if (!HoldsAll(end)) {
        TakeBack(origin);
        throw std::runtime_error("RichEdit line insertion error");
    }
}

void RichEditReportView::AddColouredLines(std::string_view text, std::span<const ColourRun> runs) {
    const size_t origin = Content.size();
    const LONG first = Positions.back();
    const std::u16string piece = Append(text);
    {
        const RedrawOff quiet(Edit);
        Select(Edit, first, first);
        // Each selection costs the control a walk to its place; the caret
        // stays at the end as it goes.
        const auto insert = [&](LONG from, LONG to, const Rgb* colour) {
            if (to > from)
                InsertAtCaret(std::u16string_view(piece).substr(static_cast<size_t>(from - first),
                                                                static_cast<size_t>(to - from)),
                              colour);
        };
        LONG at = first;
        for (const ColourRun& run : runs) {
            const size_t start = std::clamp(run.Start, origin, Content.size());
            const size_t end = start + std::min(run.Length, Content.size() - start);
            const LONG from = std::max(ControlPosition(start), at);
            const LONG to = std::max(ControlPosition(end), from);
            insert(at, from, nullptr);
            insert(from, to, &run.Colour);
            at = to;
        }
        insert(at, Positions.back(), nullptr);
        if (!HoldsAll(first)) {
            TakeBack(origin);
            throw std::runtime_error("RichEdit line insertion error");
        }
    }
    SendMessageW(Edit, EM_SCROLLCARET, 0, 0);
}

void RichEditReportView::Reserve(size_t bytes) {
    // Room for the whole report at once: growing by copies would make the slice
    // that outgrows the room pay for a copy of all the view holds.
    Content.reserve(Content.size() + bytes);
    Positions.reserve(Positions.size() + bytes);
}

std::u16string RichEditReportView::Append(std::string_view text) {
    const size_t from = Content.size();
    Content.append(text).append("\r\n");
    const std::string_view line = std::string_view(Content).substr(from);

    // Every piece becomes exactly the control characters counted here; any
    // line end (CR LF, lone CR, lone LF) becomes RichEdit's one CR.
    std::u16string piece;
    piece.reserve(line.size());
    LONG pos = Positions.back();
    Positions.pop_back();
    for (size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '\r' || c == '\n') {
            const bool pair = c == '\r' && i + 1 < line.size() && line[i + 1] == '\n';
            piece += u'\r';
            Positions.push_back(pos);
            if (pair) Positions.push_back(pos + 1);
            pos += 1;
            i += pair ? 2 : 1;
            continue;
        }
        size_t n = SequenceLength(line, i);
        std::u16string units = Utf8ToUtf16(line.substr(i, n));
        if (!IsOneCharacter(units, line.substr(i, n))) {
            n = 1;
            units.assign(1, u'\uFFFD');
        }
        // A bidirectional control would reorder the rest of the line: "?", as on the console.
        if (units.size() == 1 && IsBidiControl(units[0])) units.assign(1, u'?');
        piece += units;
        const auto width = static_cast<LONG>(units.size());
        Positions.push_back(pos);
        for (size_t k = 1; k < n; ++k) Positions.push_back(pos + width);
        pos += width;
        i += n;
    }
    Positions.push_back(pos);
    return piece;
}

void RichEditReportView::TakeBack(size_t length) {
    const LONG end = Positions[length];
    Content.resize(length);
    Positions.resize(length);
    Positions.push_back(end);
}

void RichEditReportView::InsertAtCaret(std::u16string_view piece, const Rgb* colour) {
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR;
    // Without a colour, new text must not take on the colour of the character before it.
    if (colour)
        format.crTextColor = RGB(colour->R, colour->G, colour->B);
    else
        format.dwEffects = CFE_AUTOCOLOR;
    SendMessageW(Edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    const std::u16string terminated(piece);
    SendMessageW(Edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(terminated.c_str()));
}

bool RichEditReportView::HoldsAll(LONG from) {
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const auto now = static_cast<LONG>(
        SendMessageW(Edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
    if (now == Positions.back()) return true;
    // The control refused (part of) the text: it is full.
    Select(Edit, from, now);
    SendMessageW(Edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    return false;
}

LONG RichEditReportView::ControlPosition(size_t offset) const {
    return Positions[std::min(offset, Positions.size() - 1)];
}

void RichEditReportView::ColourRange(size_t start, size_t length, Rgb colour) {
    start = std::min(start, Content.size());
    length = std::min(length, Content.size() - start);
    const LONG end = ControlPosition(start + length);
    Select(Edit, ControlPosition(start), end);
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR;
    format.crTextColor = RGB(colour.R, colour.G, colour.B);
    SendMessageW(Edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // The report keeps the focus after a run: a selection left behind would
    // show the last coloured line highlighted.
    Select(Edit, end, end);
    SendMessageW(Edit, EM_SCROLLCARET, 0, 0);
}

std::string RichEditText(HWND richEdit) {
    GETTEXTLENGTHEX length{GTL_USECRLF | GTL_NUMCHARS | GTL_PRECISE, 1200};
    const auto units =
        SendMessageW(richEdit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    if (units <= 0) return {};
    std::u16string text(static_cast<size_t>(units) + 1, u'\0');
    GETTEXTEX get{};
    get.cb = static_cast<DWORD>(text.size() * sizeof(char16_t));
    get.flags = GT_USECRLF;
    get.codepage = 1200;
    const auto got = SendMessageW(richEdit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                  reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    return Utf16ToUtf8(text);
}

bool RichEditColourAt(HWND richEdit, LONG position, Rgb& colour) {
    CHARRANGE saved{};
    SendMessageW(richEdit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    Select(richEdit, position, position + 1);
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(richEdit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    SendMessageW(richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    if (format.dwEffects & CFE_AUTOCOLOR) return false;
    colour = Rgb{GetRValue(format.crTextColor), GetGValue(format.crTextColor),
                 GetBValue(format.crTextColor)};
    return true;
}

size_t RichEditReportView::ByteOffset(LONG position) const {
    const auto at = std::lower_bound(Positions.begin(), Positions.end(), position);
    return at == Positions.end() ? Content.size() : static_cast<size_t>(at - Positions.begin());
}

}  // namespace qolt
