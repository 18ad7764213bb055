/*
 * Shows an ended batch as a tally, a list of its sites and the report of the chosen site. Show
 * stores the batch, fills the list and selects its first row; that selection comes back from the
 * list as LVN_ITEMCHANGED through Notify, and ChooseRow then writes the report. Summary and Chosen
 * outlive the filling, because custom drawing, the tally's colour and column fitting read them
 * again later. The dialog has to forward WM_NOTIFY and WM_CTLCOLORSTATIC, or rows are never chosen
 * or coloured.
 */
#include "BatchView.h"

#include <richedit.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "KeepEscapeFromClosing.h"
#include "MenuKeys.h"
#include "RichEditReportView.h"
#include "platform/WidePath_win.h"
#include "resource.h"

namespace qolt {
namespace {

// Zero-based, in the order of BatchColumns and RowCells. The constructor also relies on it:
// columns 1 to 3, before the result, are the right-aligned counts.
constexpr int ResultColumn = 4;
// In pixels at 96 dpi, from the top of the report's place.
constexpr int TallyHeight = 18;
constexpr int Gap = 4;
constexpr int SitesHeight = 110;
// What a cell needs beside its text: the list's margins on both sides.
constexpr int CellPadding = 16;
// The chosen row, drawn by us so that its result keeps its colour.
constexpr COLORREF ChosenBackground = RGB(204, 232, 255);

// The control starts hidden and without size: there is no WS_VISIBLE, so nothing appears until
// Arrange has placed it and Show reveals it. For a child window the menu argument carries the
// control id.
HWND Child(HWND dialog, HWND above, const wchar_t* kind, DWORD style, DWORD extended, int id) {
    HWND control = CreateWindowExW(
        extended, kind, L"", WS_CHILD | style, 0, 0, 0, 0, dialog,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)), nullptr);
    // Under the progress line, which stands over the summary during a fix of its sites.
    SetWindowPos(control, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return control;
}

COLORREF ColourRef(Rgb colour) {
    return RGB(colour.R, colour.G, colour.B);
}

}  // namespace

// The caller owns the returned menu and has to destroy it. Copying is greyed without a selection,
// while fixing and saving are left out when not allowed; the separator is added only when one of
// them follows it.
HMENU BuildBatchMenu(const BatchMenuState& state) {
    HMENU menu = CreatePopupMenu();
    if (state.OverReport) {
        AppendMenuW(menu, MF_STRING | (state.HasSelection ? 0 : MF_GRAYED), IDM_BATCHCOPY, L"复制");
        AppendMenuW(menu, MF_STRING, IDM_BATCHSELECTALL, L"全选");
        if (state.CanFix || state.CanSave) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    if (state.CanFix) AppendMenuW(menu, MF_STRING, IDM_BATCHFIX, L"修正照片…");
    if (state.CanSave) AppendMenuW(menu, MF_STRING, IDM_BATCHSAVE, L"保存报告…");
    return menu;
}

BatchView::BatchView(HWND dialog, HWND above) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    Tally = Child(dialog, above, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, IDC_BATCHTALLY);
    Sites = Child(dialog, Tally, WC_LISTVIEWW,
                  LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP,
                  WS_EX_CLIENTEDGE, IDC_BATCHSITES);
    // The class exists only once Msftedit.dll is loaded in the process, so that must happen before
    // this constructor runs.
    SiteReport =
        Child(dialog, Sites, MSFTEDIT_CLASS,
              ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0,
              IDC_BATCHREPORT);
    SendMessageW(Sites, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    int index = 0;
    for (const std::string& heading : BatchColumns()) {
        // A copy of its own, since pszText is a pointer to writable text.
        std::wstring text = ToWide(heading);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        // The counts line up on the right; ListView keeps its first column on the left.
        column.fmt = index > 0 && index < ResultColumn ? LVCFMT_RIGHT : LVCFMT_LEFT;
        // A provisional width; FitColumns replaces it once there are rows to measure.
        column.cx = 60;
        column.pszText = text.data();
        SendMessageW(Sites, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index++),
                     reinterpret_cast<LPARAM>(&column));
    }
    KeepEscapeFromClosing(SiteReport);
    OpenMenuFromKeyboard(Sites);
    OpenMenuFromKeyboard(SiteReport);
    View = std::make_unique<RichEditReportView>(SiteReport);
}

// Defined here, where RichEditReportView is complete, because the unique_ptr in the class needs
// the full type to delete it.
BatchView::~BatchView() = default;

void BatchView::SetFonts(HFONT formFont, HFONT viewFont) {
    ListFont = formFont;
    SendMessageW(Tally, WM_SETFONT, reinterpret_cast<WPARAM>(formFont), TRUE);
    SendMessageW(Sites, WM_SETFONT, reinterpret_cast<WPARAM>(formFont), TRUE);
    SendMessageW(SiteReport, WM_SETFONT, reinterpret_cast<WPARAM>(viewFont), TRUE);
    // While hidden there is no need to refit, as Show does so itself.
    if (Shown) FitColumns();
}

// Stacks the three controls from the top of area. At 144 dpi the list starts (18 + 4) * 1.5 = 33
// pixels down and the report another (110 + 4) * 1.5 = 171 below that. The report takes the
// remaining height, held at 0 when area is too short.
void BatchView::Arrange(const RECT& area, UINT dpi) {
    Dpi = dpi;
    const auto scaled = [dpi](int value) { return MulDiv(value, static_cast<int>(dpi), 96); };
    const int width = area.right - area.left;
    const int sitesTop = area.top + scaled(TallyHeight + Gap);
    const int reportTop = sitesTop + scaled(SitesHeight + Gap);
    MoveWindow(Tally, area.left, area.top, width, scaled(TallyHeight), TRUE);
    MoveWindow(Sites, area.left, sitesTop, width, scaled(SitesHeight), TRUE);
    MoveWindow(SiteReport, area.left, reportTop, width,
               std::max(0, static_cast<int>(area.bottom) - reportTop), TRUE);
    if (Shown) FitColumns();
}

// Makes each column as wide as its widest text, heading included, plus padding.
void BatchView::FitColumns() {
    // Measured here: the list's own sizing to the headings cuts Chinese ones short.
    std::vector<std::vector<std::string>> texts = {BatchColumns()};
    for (const BatchRow& row : Summary.Rows) texts.push_back(RowCells(row));
    HDC dc = GetDC(Sites);
    // A fresh DC carries the system font, so without this the widths would be measured in the
    // wrong one. The old font goes back before the DC is released.
    const HGDIOBJ old = SelectObject(dc, ListFont);
    const int padding = MulDiv(CellPadding, static_cast<int>(Dpi), 96);
    std::vector<int> widths(texts.front().size(), 0);
    for (const std::vector<std::string>& line : texts)
        for (size_t column = 0; column < line.size() && column < widths.size(); ++column) {
            const std::wstring text = ToWide(line[column]);
            SIZE extent{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            widths[column] = std::max(widths[column], static_cast<int>(extent.cx) + padding);
        }
    SelectObject(dc, old);
    ReleaseDC(Sites, dc);
    // The archive's path takes what is left of the list's width.
    RECT client;
    GetClientRect(Sites, &client);
    int used = 0;
    for (size_t column = 0; column + 1 < widths.size(); ++column) used += widths[column];
    // With a client width of 600 and 350 used by the other columns, the last gets at least 250. A
    // longer path keeps its own width, and the list scrolls sideways.
    widths.back() = std::max(widths.back(), static_cast<int>(client.right) - used);
    for (size_t column = 0; column < widths.size(); ++column)
        SendMessageW(Sites, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(widths[column], 0));
}

// Replaces whatever batch was shown before. The controls need their place from Arrange and their
// font from SetFonts beforehand, since the columns are fitted here.
void BatchView::Show(BatchResult batch, std::string runLogPath) {
    Ended = std::move(batch);
    RunLogPath = std::move(runLogPath);
    Summary = SummariseBatch(Ended);
    const BatchSummary& summary = Summary;
    std::string tally = TallyText(summary);
    if (const std::string end = BatchEndText(summary); !end.empty()) tally += "　" + end;
    SetWindowTextW(Tally, ToWide(tally).c_str());

    // Reset before row 0 is selected below; with a stale 0 here ChooseRow would take the row as
    // already chosen and leave the report empty.
    Chosen = -1;
    SendMessageW(Sites, LVM_DELETEALLITEMS, 0, 0);
    for (size_t row = 0; row < summary.Rows.size(); ++row) {
        const std::vector<std::string> cells = RowCells(summary.Rows[row]);
        for (size_t column = 0; column < cells.size(); ++column) {
            std::wstring text = ToWide(cells[column]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(row);
            item.iSubItem = static_cast<int>(column);
            item.pszText = text.data();
            // The first cell inserts the row, and the others can only be set once it exists.
            SendMessageW(Sites, column == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, row,
                         reinterpret_cast<LPARAM>(&item));
        }
    }
    View->Clear();
    Shown = true;
    FitColumns();
    for (HWND control : {Tally, Sites, SiteReport}) ShowWindow(control, SW_SHOW);
    if (!summary.Rows.empty()) {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        // Selecting through the list, rather than calling ChooseRow, keeps its selection, keyboard
        // focus and Chosen in step.
        SendMessageW(Sites, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
    }
}

// Only the controls are hidden: the batch and the chosen row stay readable through Batch and
// ChosenRow.
void BatchView::Hide() {
    Shown = false;
    for (HWND control : {Tally, Sites, SiteReport}) ShowWindow(control, SW_HIDE);
}

void BatchView::ChooseRow(int row) {
    // Choosing the same row again must not rewrite the report, which would lose the reader's
    // selection and scroll position.
    if (row == Chosen) return;
    View->Clear();
    Chosen = -1;
    // An index outside the batch, such as -1, leaves the report empty and no row chosen.
    if (row < 0 || row >= static_cast<int>(Ended.Runs.size())) return;
    Chosen = row;
    WriteSiteReport(Ended.Runs[static_cast<size_t>(row)].Result, RunLogPath, *View);
    // From the report's top, where its blocks begin.
    SendMessageW(SiteReport, EM_SETSEL, 0, 0);
    SendMessageW(SiteReport, WM_VSCROLL, SB_TOP, 0);
}

bool BatchView::Notify(NMHDR& header, LRESULT& result) {
    if (header.hwndFrom != Sites) return false;
    if (header.code == NM_CUSTOMDRAW) {
        // The list reads result to learn which further drawing stages to announce, so it has to
        // reach the list as the message's answer.
        result = CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(header));
        return true;
    }
    if (header.code == LVN_ITEMCHANGED) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        // Moving the selection also reports the row that lost it; only the row that gained it
        // counts, so the report does not react to the deselection.
        if ((change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED))
            ChooseRow(change.iItem);
        result = 0;
        return true;
    }
    return false;
}

// Called once per stage: the answer to the first asks for a call per row, the answer to a row asks
// for one per cell, and the cell call sets the final colours.
LRESULT BatchView::CustomDraw(NMLVCUSTOMDRAW& draw) const {
    const DWORD stage = draw.nmcd.dwDrawStage;
    if (stage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (stage != CDDS_ITEMPREPAINT && stage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM))
        return CDRF_DODEFAULT;
    const auto row = static_cast<int>(draw.nmcd.dwItemSpec);
    // The system would paint a selected row in its own colours, over the result's.
    draw.nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED);
    draw.clrTextBk = row == Chosen ? ChosenBackground : GetSysColor(COLOR_WINDOW);
    // Set afresh for every cell, so that the result's colour does not run on into the archive path
    // drawn after it.
    draw.clrText = GetSysColor(COLOR_WINDOWTEXT);
    if (stage == CDDS_ITEMPREPAINT) return CDRF_NEWFONT | CDRF_NOTIFYSUBITEMDRAW;
    if (draw.iSubItem == ResultColumn && row >= 0 && row < static_cast<int>(Summary.Rows.size()))
        draw.clrText = ColourRef(PackedColour(Summary.Rows[static_cast<size_t>(row)].Packed));
    return CDRF_NEWFONT;
}

// Null leaves other controls to the dialog's own handling. The brush is the system's and must not
// be deleted.
HBRUSH BatchView::ColourStatic(HDC dc, HWND control) const {
    if (control != Tally) return nullptr;
    SetTextColor(dc, Summary.Failed > 0 ? ColourRef(ReportRed) : GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
}

}  // namespace qolt
